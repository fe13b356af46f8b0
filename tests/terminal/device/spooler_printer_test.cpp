// The spooler printer against stand-in `lp` commands on the PATH.

#include "terminal/device/spooler_printer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "terminal/device/ending_signals.h"
#include "terminal/run_ending.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

class SpoolerPrinterTest : public InWorkDirectory {
 protected:
  std::string savedPath;

  void SetUp() override {
    InWorkDirectory::SetUp();
    signal(SIGPIPE, SIG_IGN);  // as the program does at start
    fs::create_directory("bin");
    savedPath = std::getenv("PATH");
    setenv("PATH", (directory / "bin").c_str(), 1);  // nothing but the stand-in
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    InWorkDirectory::TearDown();
  }

  // Installs a stand-in lp running body under /bin/sh.
  void standIn(const std::string& body) {
    writeFile("bin/lp", "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\n");
    fs::permissions("bin/lp", fs::perms::owner_all);
  }

  std::string path(const std::string& name) { return (directory / name).string(); }
};

// True when this process has no child left, running or a zombie.
bool noChildren() {
  int status;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST_F(SpoolerPrinterTest, EachJobReachesLpWholeOnItsStandardInput) {
  standIn("cat >> '" + path("jobs") + "' && echo end >> '" + path("jobs") + "'\necho noise; echo noise >&2");
  SpoolerPrinter printer;
  printer.write("ab\r\n");
  printer.write("cd\r\n");
  printer.endJob();
  EXPECT_EQ(readFile("jobs"), "ab\r\ncd\r\nend\n");
  printer.write("second");
  printer.endJob();
  EXPECT_EQ(readFile("jobs"), "ab\r\ncd\r\nend\nsecondend\n");
  printer.endJob();  // no job open: nothing happens
  EXPECT_TRUE(noChildren());
}

TEST_F(SpoolerPrinterTest, LpGetsAPipeAndNullOutputAndNoOtherDescriptor) {
  int stray = open("/dev/null", O_RDONLY);  // inheritable, unlike the program's own
  ASSERT_GE(stray, 3);
  standIn("in=$(readlink /proc/$$/fd/0 | cut -c1-5)\n"
          "out=$(readlink /proc/$$/fd/1)\n"
          "err=$(readlink /proc/$$/fd/2)\n"
          "cat > /dev/null\n"
          "echo \"$in\" > '" + path("in") + "'\n"
          "echo \"$out\" > '" + path("out") + "'\n"
          "echo \"$err\" > '" + path("err") + "'\n"
          "if [ -e /proc/$$/fd/" + std::to_string(stray) + " ]; then echo leaked > '" + path("stray") + "'; fi");
  SpoolerPrinter printer;
  printer.write("x");
  printer.endJob();
  close(stray);
  EXPECT_EQ(readFile("in"), "pipe:\n");
  EXPECT_EQ(readFile("out"), "/dev/null\n");
  EXPECT_EQ(readFile("err"), "/dev/null\n");
  EXPECT_FALSE(fs::exists("stray"));
}

TEST_F(SpoolerPrinterTest, RefusedJobsAreDeviceUnavailable) {
  struct Case {
    const char* name;
    const char* body;
  };
  for (Case c : {Case{"exit 1 after reading", "cat > /dev/null; exit 1"},
                 Case{"exit 1 without reading", "exit 1"},
                 Case{"killed", "cat > /dev/null; kill -9 $$"}}) {
    standIn(c.body);
    SpoolerPrinter printer;
    EXPECT_PRINTER_FAILURE({
      printer.write("job\r\n");
      printer.endJob();
    }, "Device unavailable") << c.name;
    EXPECT_TRUE(noChildren()) << c.name;
  }
}

// Started from a shell that ignores SIGCHLD, lp would leave no status to wait for.
TEST_F(SpoolerPrinterTest, JobIsTakenWhenChildEndingsAreIgnored) {
  standIn("cat > '" + path("job") + "'");
  struct sigaction ignore = {}, saved = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &saved);
  SpoolerPrinter printer;
  EXPECT_NO_THROW({
    printer.write("job\r\n");
    printer.endJob();
  });
  sigaction(SIGCHLD, &saved, nullptr);
  EXPECT_EQ(readFile("job"), "job\r\n");
}

TEST_F(SpoolerPrinterTest, NoLpOnThePathIsDeviceUnavailableEveryTime) {
  SpoolerPrinter printer;
  EXPECT_PRINTER_FAILURE(printer.write("x"), "Device unavailable");
  EXPECT_PRINTER_FAILURE(printer.write("x"), "Device unavailable");
  EXPECT_NO_THROW(printer.endJob());
  EXPECT_TRUE(noChildren());
}

TEST_F(SpoolerPrinterTest, LpGoingAwayDuringTheJobIsDeviceIOError) {
  SpoolerPrinter printer;
  std::string large(1 << 20, 'x');  // far more than a pipe holds
  // Killed is no refusal: lp gave no exit status at all.
  for (const char* body : {"exit 0", "kill -9 $$"}) {
    standIn(body);
    EXPECT_PRINTER_FAILURE(printer.write(large), "Device I/O error") << body;
    EXPECT_TRUE(noChildren()) << body;
  }

  // The next job starts afresh.
  standIn("cat > '" + path("job") + "'");
  printer.write("next");
  printer.endJob();
  EXPECT_EQ(readFile("job"), "next");
}

TEST_F(SpoolerPrinterTest, LpThatDoesNotAnswerIsDeviceTimeout) {
  struct Case {
    const char* name;
    const char* body;
    std::size_t bytes;
  };
  for (Case c : {Case{"takes nothing of the job", "exec sleep 20", std::size_t(1) << 20},
                 Case{"never accepts the job", "cat > /dev/null; exec sleep 20", 10}}) {
    standIn(c.body);
    SpoolerPrinter printer;
    printer.answerTimeoutMs = 200;
    std::string job(c.bytes, 'x');
    auto start = std::chrono::steady_clock::now();
    EXPECT_PRINTER_FAILURE({
      printer.write(job);
      printer.endJob();
    }, "Device timeout") << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    EXPECT_TRUE(noChildren()) << c.name;
  }
}

// True while process pid runs (a killed one may linger as a zombie until reaped).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return false;
  return state != "Z" && state != "X";
}

TEST_F(SpoolerPrinterTest, LpThatIsGivenUpTakesWhatItStartedWithIt) {
  // A wrapper script whose own child would otherwise outlive the job.
  standIn("sleep 30 & echo $! > '" + path("helper") + "'; exec sleep 20");
  SpoolerPrinter printer;
  printer.answerTimeoutMs = 200;
  EXPECT_PRINTER_FAILURE(printer.write(std::string(std::size_t(1) << 20, 'x')), "Device timeout");
  pid_t helper = std::atoi(readFile("helper").c_str());
  ASSERT_GT(helper, 0);
  for (int i = 0; i < 100 && running(helper); ++i) usleep(10000);
  EXPECT_FALSE(running(helper));
  EXPECT_TRUE(noChildren());
}

// In a child process of its own, since an ending signal stays recorded.
TEST_F(SpoolerPrinterTest, EndingSignalStopsTheWaitOnLpAndEndsTheRun) {
  standIn("exec sleep 20");
  EXPECT_EXIT(
      {
        installEndingSignalHandlers();
        raise(SIGTERM);
        SpoolerPrinter printer;
        int outcome = 1;
        try {
          printer.write(std::string(std::size_t(1) << 20, 'x'));
        } catch (const RunInterrupted& interrupted) {
          outcome = interrupted.signal == SIGTERM && noChildren() ? 0 : 2;
        }
        _exit(outcome);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(SpoolerPrinterTest, AbandonedJobIsNeverTakenByLp) {
  standIn("cat > '" + path("job") + "' && touch '" + path("taken") + "'");
  {
    SpoolerPrinter printer;
    printer.write("part of a report");
    printer.abandonJob();
    EXPECT_TRUE(noChildren());
    printer.abandonJob();  // nothing left to abandon
  }
  {
    SpoolerPrinter printer;
    printer.write("part of a report");
  }  // going out of use abandons too
  EXPECT_TRUE(noChildren());
  EXPECT_FALSE(fs::exists("taken"));
}

}  // namespace
