// The program printing through the real spooler: a CUPS scheduler of the
// test's own (configuration, spool and socket in a temporary directory, no
// network), a text-only queue whose device is a file, and the system's lp,
// which the program finds on the PATH and the environment points at that
// scheduler. The queue's text filter takes UTF-8 and writes code page 437, so
// the file holds the report as the data file's own bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/printer.h"
#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

const char* const queue = "binwise-test";

// Two items whose descriptions hold letters beyond ASCII.
const char* const dataFile =
    "\"A TECHNICIAN   \",\"17  \",3,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",5,10,\"CAF\x90 UNIT \xEA 5\xF8                 \",\"12.50   \"\r\n"
    "\"CD-5           \",\"B3  \",7,7,\"\xC9\xCD\xBB BELT \xE6m                    \",\"3.10    \"\r\n"
    "\"XY-9           \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

// Runs a shell command; true when it ends with status 0.
bool shell(const std::string& command) {
  int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The last lines of a log, for a skip or a failure.
std::string tail(const fs::path& log) {
  std::string text = readFile(log);
  return text.size() > 1500 ? text.substr(text.size() - 1500) : text;
}

class RealSpooler : public testing::Test {
 protected:
  fs::path dir, socket;
  pid_t scheduler = -1;

  void SetUp() override {
    char name[] = "/tmp/binwise-cups-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    // The scheduler's filters run as its own user, which must reach the spool.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    socket = dir / "cups.sock";
    for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "work"}) {
      fs::create_directories(dir / sub);
    }
    writeFile(dir / "work" / "RARE.001", dataFile);

    const std::string cupsd = findCupsd();
    if (cupsd.empty()) GTEST_SKIP() << "cupsd not found: the cups package is not installed";
    writeConfiguration();
    startScheduler(cupsd);
    if (!waitForScheduler()) {
      GTEST_SKIP() << "cupsd did not start (is it allowed to run here?):\n" << tail(dir / "log" / "cupsd.log");
    }
    // A text-only queue whose text filter turns UTF-8 into code page 437 and
    // adds no margin, page break or form feed of its own.
    const std::string options =
        " -o PrinterEncoding=CP437 -o Pagination=False -o SendFF=False"
        " -o page-left=0 -o page-right=0 -o page-top=0 -o page-bottom=0";
    if (!shell("timeout 60 lpadmin -h '" + socket.string() + "' -p " + queue + " -E -v 'file://" +
               (dir / "out").string() + "' -m drv:///cupsfilters.drv/textonly.ppd" + options + " >'" +
               (dir / "log" / "lpadmin.log").string() + "' 2>&1")) {
      GTEST_SKIP() << "the text-only queue could not be made (cups-filters missing?):\n"
                   << tail(dir / "log" / "lpadmin.log");
    }
  }

  void TearDown() override {
    stopScheduler();
    fs::remove_all(dir);
  }

  static std::string findCupsd() {
    for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd", "/sbin/cupsd"}) {
      if (access(path, X_OK) == 0) return path;
    }
    return "";
  }

  void writeConfiguration() {
    const std::string d = dir.string();
    std::ofstream(dir / "etc" / "cups-files.conf") << "ServerRoot " << d << "/etc\n"
                                                   << "RequestRoot " << d << "/spool\n"
                                                   << "TempDir " << d << "/spool/tmp\n"
                                                   << "CacheDir " << d << "/cache\n"
                                                   << "StateDir " << d << "/state\n"
                                                   << "AccessLog " << d << "/log/access_log\n"
                                                   << "ErrorLog " << d << "/log/error_log\n"
                                                   << "PageLog " << d << "/log/page_log\n"
                                                   << "Printcap " << d << "/state/printcap\n"
                                                   << "FileDevice Yes\n";
    // Its own socket only: nothing listens on the network.
    std::ofstream(dir / "etc" / "cupsd.conf") << "Listen " << socket.string() << "\n"
                                              << "Browsing No\n"
                                              << "WebInterface No\n"
                                              << "LogLevel info\n"
                                              << "DirtyCleanInterval 0\n"  // job files written at once
                                              << "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n";
  }

  // Starts cupsd in the foreground, leading its own process group so that
  // its filters go with it at the end.
  void startScheduler(const std::string& cupsd) {
    const std::string log = (dir / "log" / "cupsd.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::string files = (dir / "etc" / "cups-files.conf").string(), conf = (dir / "etc" / "cupsd.conf").string();
    std::string program = cupsd, foreground = "-f", c = "-c", s = "-s";
    char* argv[] = {program.data(), foreground.data(), c.data(), conf.data(), s.data(), files.data(), nullptr};
    if (posix_spawn(&scheduler, cupsd.c_str(), &actions, &attributes, argv, environ) != 0) scheduler = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  // True once the scheduler takes connections on its socket (at most 20 s).
  bool waitForScheduler() {
    if (scheduler < 0) return false;
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(scheduler, &status, WNOHANG) == scheduler) {
        scheduler = -1;
        return false;
      }
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
      bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (up) return true;
      usleep(100000);
    }
    return false;
  }

  void stopScheduler() {
    if (scheduler < 0) return;
    kill(-scheduler, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(scheduler, nullptr, WNOHANG) == scheduler) {
        kill(-scheduler, SIGKILL);  // any filter left behind
        scheduler = -1;
        return;
      }
      usleep(100000);
    }
    kill(-scheduler, SIGKILL);
    waitpid(scheduler, nullptr, 0);
    scheduler = -1;
  }

  // True once the queue has finished a job (at most 60 s).
  bool waitForCompletedJob() {
    for (int i = 0; i < 600; ++i) {
      if (shell("timeout 10 lpstat -h '" + socket.string() + "' -W completed -o " + queue + " 2>/dev/null | grep -q " +
                queue)) {
        return true;
      }
      usleep(100000);
    }
    return false;
  }
};

// The stock report of every item as the queue's device file holds it: the
// text filter drops each line's trailing blanks; the rest is the report.
std::string queuedStockReport() {
  return dateText() +
         "         inventory listing\r\n"
         "A TECHNICIAN            17\r\n"
         "PART#         BIN# HAVE WANT PRICE           DESCRIPTION\r\n"
         "\r\n"
         "AB-1234          A12    5    10   12.50     CAF\x90 UNIT \xEA 5\xF8\r\n"
         "CD-5             B3     7    7   3.10      \xC9\xCD\xBB BELT \xE6m\r\n"
         "XY-9             B3     0    2.5   7         FUSER LAMP\r\n";
}

TEST_F(RealSpooler, StockReportReachesTheQueueAsItsTextUnderItsTitle) {
  PtyOptions o;
  o.argv = {"/bin/sh", "-c", "exec \"$0\" 2>err", BINWISE_BINARY};
  o.directory = (dir / "work").string();
  // The system's lp, pointed at the test's scheduler and queue; HOME keeps
  // the user's own lp options out.
  o.environment = {"PATH=/usr/bin:/bin", "CUPS_SERVER=" + socket.string(), std::string("LPDEST=") + queue, "PRINTER",
                   "HOME=" + dir.string()};
  PtySession s(o);
  ASSERT_TRUE(s.waitFor("push a key")) << s.screenText();
  s.send("\r");
  ASSERT_TRUE(s.waitFor("enter number?")) << s.screenText();
  s.send("1\r");
  ASSERT_TRUE(s.waitFor("enter number please?")) << s.screenText();
  s.send("list\r");
  ASSERT_TRUE(s.waitFor("want a hard copy of this list y or n")) << s.screenText();
  s.send("y");
  ASSERT_TRUE(s.waitFor("there is  3  items to print", 60000)) << s.screenText();
  s.send("\r");
  ASSERT_TRUE(s.waitFor("enter number?")) << s.screenText();
  s.send("6\r");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(readFile(dir / "work" / "err"), "");

  ASSERT_TRUE(waitForCompletedJob()) << tail(dir / "log" / "error_log");
  EXPECT_EQ(readFile(dir / "out"), queuedStockReport()) << tail(dir / "log" / "error_log");

  // The job's title is among its attributes in the scheduler's spool.
  std::string attributes;
  for (const auto& entry : fs::directory_iterator(dir / "spool")) {
    if (entry.path().filename().string().rfind('c', 0) == 0) attributes += readFile(entry.path());
  }
  EXPECT_NE(attributes.find("Binwise stock report"), std::string::npos);
}

// The same job from the command line, as cron would print it: no terminal,
// the queue named by LPDEST.
TEST_F(RealSpooler, PrintOptionReachesTheQueueWithoutATerminal) {
  const std::string variables =
      "PATH=/usr/bin:/bin CUPS_SERVER='" + socket.string() + "' LPDEST=" + queue + " HOME='" + dir.string() + "'";
  ProgramRun printed =
      runProgram("/bin/sh", {"-c", "unset PRINTER; " + variables + " exec \"$0\" --print stock", BINWISE_BINARY},
                 dir / "work", dir / "log");
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "");
  ASSERT_TRUE(waitForCompletedJob()) << tail(dir / "log" / "error_log");
  EXPECT_EQ(readFile(dir / "out"), queuedStockReport()) << tail(dir / "log" / "error_log");
}

}  // namespace
