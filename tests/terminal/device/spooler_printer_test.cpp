// The spooler printer against stand-in `lp` commands on the PATH.

#include "terminal/device/spooler_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST_F(SpoolerPrinterTest, EachJobReachesLpWholeOnItsStandardInputUnderItsTitle) {
  standIn("cat >> '" + path("jobs") + "' && echo end >> '" + path("jobs") +
          "'\n"
          "echo \"$#:$*\" >> '" +
          path("arguments") + "'\necho noise; echo noise >&2");
  SpoolerPrinter printer;
  printer.write("ab\r\n", "Binwise stock report");
  printer.write("cd\r\n", "not a title once the job is open");
  printer.endJob();
  EXPECT_EQ(readFile("jobs"), "ab\r\ncd\r\nend\n");
  printer.write("second", "");
  printer.endJob();
  EXPECT_EQ(readFile("jobs"), "ab\r\ncd\r\nend\nsecondend\n");
  EXPECT_EQ(readFile("arguments"), "2:-t Binwise stock report\n0:\n");
  printer.endJob();  // no job open: nothing happens
  EXPECT_TRUE(noChildren());
  EXPECT_TRUE(printer.troubles().empty());  // what lp says about a job it takes is no trouble
}

TEST_F(SpoolerPrinterTest, LpGetsAPipeAndNullOutputAndNoOtherDescriptorOfTheProgram) {
  int stray = open("/dev/null", O_RDONLY);  // inheritable, unlike the program's own
  ASSERT_GE(stray, 3);
  standIn(
      "in=$(readlink /proc/$$/fd/0 | cut -c1-5)\n"
      "out=$(readlink /proc/$$/fd/1)\n"
      "err=$(readlink /proc/$$/fd/2)\n"
      "cat > /dev/null\n"
      "echo \"$in\" > '" +
      path("in") +
      "'\n"
      "echo \"$out\" > '" +
      path("out") +
      "'\n"
      "echo \"$err\" | cut -c1-7 > '" +
      path("err") +
      "'\n"
      "if [ -e /proc/$$/fd/" +
      std::to_string(stray) + " ]; then echo leaked > '" + path("stray") + "'; fi");
  SpoolerPrinter printer;
  printer.write("x", "");
  printer.endJob();
  close(stray);
  EXPECT_EQ(readFile("in"), "pipe:\n");
  EXPECT_EQ(readFile("out"), "/dev/null\n");
  EXPECT_EQ(readFile("err"), "/memfd:\n");  // kept apart from the terminal
  EXPECT_FALSE(fs::exists("stray"));
}

TEST_F(SpoolerPrinterTest, RefusedJobsAreDeviceUnavailable) {
  struct Case {
    const char* name;
    const char* body;
  };
  for (Case c : {Case{"exit 1 after reading", "cat > /dev/null; exit 1"}, Case{"exit 1 without reading", "exit 1"},
                 Case{"killed", "cat > /dev/null; kill -9 $$"}}) {
    standIn(c.body);
    SpoolerPrinter printer;
    EXPECT_PRINTER_FAILURE(
        {
          printer.write("job\r\n", "");
          printer.endJob();
        },
        "Device unavailable")
        << c.name;
    EXPECT_TRUE(noChildren()) << c.name;
  }
}

// What lp says on its standard error about a failed job is kept, one line
// each under the failure's message, for after the terminal is given back;
// none of it reaches the program's own standard error meanwhile. Its first
// line is the failure's reason, for the screen.
TEST_F(SpoolerPrinterTest, LpsWordsOnAFailedJobAreKeptAsTroubles) {
  struct Case {
    const char* name;
    const char* body;   // "" leaves no lp on the PATH
    int jobs;           // the same failure, again and again
    std::size_t bytes;  // of each job
    std::vector<std::string> troubles;
    std::string reason;  // of each failure
  };
  const Case cases[] = {
      {"refused",
       "cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1",
       2,
       10,
       {"Device unavailable: lp: Error - No default destination."},
       "lp: Error - No default destination."},
      {"two lines, blanks and control codes",
       "printf '\\n \\t\\nlp: fir\\033[2Jst  \\r\\n\\n\\033[2Jsecond\\n' >&2; exit 1",
       1,
       10,
       {"Device unavailable: lp: fir?[2Jst", "Device unavailable: ?[2Jsecond"},
       "lp: fir?[2Jst"},
      {"C1 controls, in UTF-8 and as raw bytes",
       "printf 'lp: \\302\\2332J \\2330m\\n' >&2; exit 1",
       1,
       10,
       {"Device unavailable: lp: ?2J ?0m"},
       "lp: ?2J ?0m"},
      {"gone during the job",
       "echo 'lp: gone' >&2; exit 0",
       1,
       std::size_t(1) << 20,
       {"Device I/O error: lp: gone"},
       "lp: gone"},
      {"never accepts",
       "cat > /dev/null; echo 'lp: waiting' >&2; exec sleep 20",
       1,
       10,
       {"Device timeout: lp: waiting"},
       "lp: waiting"},
      {"refused in silence", "cat > /dev/null; exit 1", 1, 10, {}, ""},
      {"no lp", "", 2, 10, {"Device unavailable: lp: No such file or directory"}, "lp: No such file or directory"},
  };
  for (const Case& c : cases) {
    fs::remove("bin/lp");
    if (*c.body != '\0') standIn(c.body);
    const std::string job(c.bytes, 'x');
    SpoolerPrinter printer;
    printer.answerTimeoutMs = 300;
    fflush(stderr);
    int savedError = dup(STDERR_FILENO);
    int captured = open(path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(captured, STDERR_FILENO);
    for (int i = 0; i < c.jobs; ++i) {
      CallEnding ending = endingOf([&] {
        printer.write(job, "Binwise restocking report");
        printer.endJob();
      });
      EXPECT_EQ(ending.kind, CallEnding::printerFailure) << c.name;
      EXPECT_EQ(ending.reason, c.reason) << c.name;
    }
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(captured);
    EXPECT_EQ(printer.troubles(), c.troubles) << c.name;
    EXPECT_EQ(readFile("stderr"), "") << c.name;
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
    printer.write("job\r\n", "");
    printer.endJob();
  });
  sigaction(SIGCHLD, &saved, nullptr);
  EXPECT_EQ(readFile("job"), "job\r\n");
}

TEST_F(SpoolerPrinterTest, NoLpOnThePathIsDeviceUnavailableEveryTime) {
  SpoolerPrinter printer;
  EXPECT_PRINTER_FAILURE(printer.write("x", ""), "Device unavailable");
  EXPECT_PRINTER_FAILURE(printer.write("x", ""), "Device unavailable");
  EXPECT_NO_THROW(printer.endJob());
  EXPECT_TRUE(noChildren());
}

TEST_F(SpoolerPrinterTest, LpGoingAwayDuringTheJobIsDeviceIOError) {
  SpoolerPrinter printer;
  std::string large(1 << 20, 'x');  // far more than a pipe holds
  // Killed is no refusal: lp gave no exit status at all.
  for (const char* body : {"exit 0", "kill -9 $$"}) {
    standIn(body);
    EXPECT_PRINTER_FAILURE(printer.write(large, ""), "Device I/O error") << body;
    EXPECT_TRUE(noChildren()) << body;
  }

  // The next job starts afresh.
  standIn("cat > '" + path("job") + "'");
  printer.write("next", "");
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
    EXPECT_PRINTER_FAILURE(
        {
          printer.write(job, "");
          printer.endJob();
        },
        "Device timeout")
        << c.name;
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
  EXPECT_PRINTER_FAILURE(printer.write(std::string(std::size_t(1) << 20, 'x'), ""), "Device timeout");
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
          printer.write(std::string(std::size_t(1) << 20, 'x'), "");
        } catch (const RunInterrupted& interrupted) {
          outcome = interrupted.signal == SIGTERM && noChildren() ? 0 : 2;
        }
        _exit(outcome);
      },
      testing::ExitedWithCode(0), "");
}

// The program ignores SIGXFSZ (so that a file-size limit fails a write
// instead of killing it); lp and what it starts get the default back. In a
// child process, since the program's signal set-up stays.
TEST_F(SpoolerPrinterTest, LpStartsWithTheFileSizeSignalAtItsDefault) {
  standIn("ulimit -f 1; head -c 100000 /dev/zero > '" + path("big") + "'; echo $? > '" + path("status") +
          "'; cat > /dev/null");
  EXPECT_EXIT(
      {
        installEndingSignalHandlers();
        SpoolerPrinter printer;
        printer.write("a report", "");
        printer.endJob();
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile("status"), std::to_string(128 + SIGXFSZ) + "\n") << "head was not ended by SIGXFSZ";
}

TEST_F(SpoolerPrinterTest, AbandonedJobIsNeverTakenByLp) {
  standIn("cat > '" + path("job") + "' && touch '" + path("taken") + "'");
  {
    SpoolerPrinter printer;
    printer.write("part of a report", "");
    printer.abandonJob();
    EXPECT_TRUE(noChildren());
    printer.abandonJob();  // nothing left to abandon
  }
  {
    SpoolerPrinter printer;
    printer.write("part of a report", "");
  }  // going out of use abandons too
  EXPECT_TRUE(noChildren());
  EXPECT_FALSE(fs::exists("taken"));
}

}  // namespace
