// The built program on a pseudo-terminal, as a technician starts it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/other_user.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;

const char* const menuPrompt = "             enter number?";

const char* const rescueNotice =
    "binwise: the work of this run is kept in RARE.001.save; the next start offers it back\n";

// From the welcome screen: XY-9's quantity on hand set to 7 in the update
// section, and back at the main menu.
bool changeQuantity(PtySession& session) {
  session.send("3\r");
  if (!session.waitFor(" change part quantities")) return false;
  session.send("1\rXY-9\r7\r\r5\r");
  return session.waitFor(menuPrompt);
}

// Ends a failure report with a key, after its brief delay, in which keys
// typed are thrown away; returns the exit status.
int dismissReport(PtySession& session) {
  session.pump(1000);
  session.send("x");
  return session.waitExit();
}

// True when the program's last word to the alternate screen was to leave it.
bool leftTheAlternateScreen(const std::string& output) {
  std::size_t entered = output.rfind("\x1b[?1049h");
  std::size_t left = output.rfind("\x1b[?1049l");
  return entered != std::string::npos && left != std::string::npos && left > entered;
}

// A data file of the given number of items, as the program writes it.
std::string fileOfItems(int items) {
  std::string bytes = "\"A TECHNICIAN   \",\"17  \"," + std::to_string(items) +
                      ",1,\"no                             \",\"no      \"\r\n";
  for (int i = 1; i <= items; ++i) {
    bytes += "\"P-" + std::to_string(100 + i) + "          \",\"B1  \"," + std::to_string(i) +
             ",1,\"PART                           \",\"1       \"\r\n";
  }
  return bytes;
}

// The program runs in the test's own directory.
class BinaryTest : public InWorkDirectory {
 protected:
  std::string path(const std::string& name) const { return (directory / name).string(); }

  // The program (the built one unless told) with its standard error sent to
  // the file err, after the shell commands before (such as a ulimit).
  PtyOptions options(const std::string& err = "err", const std::string& before = "",
                     const std::string& program = BINWISE_BINARY) const {
    PtyOptions o;
    o.argv = {"/bin/sh", "-c", before + "exec \"$0\" 2>" + err, program};
    o.directory = directory.string();
    return o;
  }

  // The names in the directory, but for the files of standard error.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("err", 0) != 0) found.insert(name);
    }
    return found;
  }
};

TEST_F(BinaryTest, FirstRunQuitWritesTheFileAndGivesTheTerminalBack) {
  PtySession session(options());
  ASSERT_TRUE(session.waitFor("your name please?"));
  session.send("A TECHNICIAN\r");
  ASSERT_TRUE(session.waitFor("your tech number?"));
  session.send("17\r");
  ASSERT_TRUE(session.waitFor("push a key"));
  EXPECT_EQ(session.line(18), " This is a parts inventory for A TECHNICIAN");
  session.send("6");  // ends the pause and waits in the menu's entry
  ASSERT_TRUE(session.waitFor("enter number? 6"));
  EXPECT_EQ(session.line(14), " previous inventory count was  0");
  session.send("\r");

  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_EQ(readFile("RARE.001"),
            "\"A TECHNICIAN   \",\"17  \",0,1,\"no                             \",\"no      \"\r\n");
  EXPECT_FALSE(fs::exists("RARE.001.save"));
  EXPECT_EQ(readFile("err"), "");
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
}

// Every signal that would end the program: the terminal given back, the
// work in the rescue file (nothing there when nothing changed), the data
// file untouched, and the shell's status for the signal.
TEST_F(BinaryTest, EveryEndingSignalGivesTheTerminalBackAndKeepsTheWork) {
  struct Case {
    int signal;
    int status;
    bool atPause;  // at the welcome screen's pause, before any change
  };
  const Case cases[] = {
      {SIGHUP, 129, false},  {SIGHUP, 129, true},   {SIGINT, 130, false},
      {SIGINT, 130, true},   {SIGQUIT, 131, false}, {SIGUSR1, 138, false},
      {SIGUSR2, 140, false}, {SIGALRM, 142, false}, {SIGTERM, 143, false},
      {SIGTERM, 143, true},  {SIGXCPU, 152, false}, {SIGVTALRM, 154, false},
      {SIGPROF, 155, false}, {SIGPWR, 158, false},  {SIGRTMIN, 128 + SIGRTMIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.atPause ? " at a pause" : " at an entry"));
    fs::remove(path("RARE.001.save"));
    writeFile("RARE.001", exampleFile);
    PtySession session(options());
    ASSERT_TRUE(session.waitFor("push a key"));
    if (!c.atPause) {
      ASSERT_TRUE(changeQuantity(session));
    }
    session.signal(c.signal);

    EXPECT_EQ(session.waitExit(), c.status);
    EXPECT_EQ(readFile("RARE.001"), exampleFile);
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
    EXPECT_TRUE(leftTheAlternateScreen(session.output()));
    if (c.atPause) {
      EXPECT_FALSE(fs::exists(path("RARE.001.save")));
      EXPECT_EQ(readFile("err"), "");
    } else {
      EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);
      EXPECT_EQ(readFile("err"), rescueNotice);
    }
  }
}

TEST_F(BinaryTest, TerminalGoingAwayKeepsTheWork) {
  writeFile("RARE.001", exampleFile);
  PtySession session(options());
  ASSERT_TRUE(session.waitFor("push a key"));
  ASSERT_TRUE(changeQuantity(session));
  session.send("3");
  ASSERT_TRUE(session.waitFor("enter number? 3"));
  session.closeTerminal();

  EXPECT_EQ(session.waitExit(), 129);  // a hang-up, however it was noticed
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);
}

// A file-size limit fails the save as a full disk would; the work stays, and
// once the limit is lifted the quit writes it.
TEST_F(BinaryTest, FileSizeLimitIsAFullDiskAndTheWorkWaitsForRoom) {
  const std::string bigFile = fileOfItems(12);
  ASSERT_GT(bigFile.size(), 512u);
  writeFile("RARE.001", bigFile);
  PtySession session(options("err", "ulimit -S -f 1; "));  // 512 bytes, which the test may lift again
  ASSERT_TRUE(session.waitFor("push a key"));
  session.send("3\r");
  ASSERT_TRUE(session.waitFor(" change part quantities"));
  session.send("1\rP-101\r99\r\r5\r");
  ASSERT_TRUE(session.waitFor(menuPrompt));
  session.send("6\r");
  ASSERT_TRUE(session.waitFor("Hit any key to return to main menu"));
  EXPECT_EQ(session.line(2), "Disk full");
  EXPECT_EQ(session.line(4), "Hit any key to return to main menu") << "the rescue file did not fit either";
  EXPECT_EQ(readFile("RARE.001"), bigFile);
  EXPECT_EQ(names(), std::set<std::string>{"RARE.001"});

  struct rlimit unlimited {};
  unlimited.rlim_cur = RLIM_INFINITY;
  unlimited.rlim_max = RLIM_INFINITY;
  ASSERT_EQ(prlimit(session.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0) << strerror(errno);
  session.pump(1000);  // keys typed during the report's brief delay are thrown away
  session.send("k");
  ASSERT_TRUE(session.waitFor(menuPrompt));
  session.send("6\r");

  EXPECT_EQ(session.waitExit(), 0);
  std::string expected = bigFile;
  expected.replace(expected.find("\",1,1,\"PART"), 7, "\",99,1,\"");
  EXPECT_EQ(readFile("RARE.001"), expected);
  EXPECT_EQ(readFile("RARE.001.bak"), bigFile) << "the file the quit replaced";
  EXPECT_EQ(names(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.history"}));
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
}

// Two runs on one data file: the second is refused at start and writes
// nothing; the first works on and saves.
TEST_F(BinaryTest, SecondRunIsRefusedWhileTheFirstWorksOnAndSaves) {
  writeFile("RARE.001", exampleFile);
  PtySession first(options("err1"));
  ASSERT_TRUE(first.waitFor("push a key"));

  PtySession second(options("err2"));
  ASSERT_TRUE(second.waitFor("Hit any key to return to system"));
  EXPECT_EQ(second.line(2), "Permission denied");
  EXPECT_EQ(second.line(3), "another run of binwise is using this data file");
  EXPECT_EQ(second.line(4), "");
  EXPECT_EQ(second.line(5), "Hit any key to return to system");
  EXPECT_EQ(dismissReport(second), 1);
  EXPECT_EQ(readFile("err2"),
            "binwise: RARE.001: Permission denied\n"
            "binwise: RARE.001: another run of binwise is using this data file\n");
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(names(), std::set<std::string>{"RARE.001"});
  EXPECT_TRUE(sameSettings(second.settingsNow(), second.settingsAtStart()));

  ASSERT_TRUE(changeQuantity(first));
  first.send("6\r");
  EXPECT_EQ(first.waitExit(), 0);
  EXPECT_EQ(readFile("RARE.001"), changedExampleFile);
  EXPECT_EQ(readFile("err1"), "");
}

// The lock holds from before there is a data file, and goes with a run that dies.
TEST_F(BinaryTest, FirstRunHoldsTheLockAndADeadRunLeavesIt) {
  PtySession first(options("err1"));
  ASSERT_TRUE(first.waitFor("your name please?"));
  PtySession second(options("err2"));
  ASSERT_TRUE(second.waitFor("Hit any key to return to system"));
  EXPECT_EQ(second.line(2), "Permission denied");
  EXPECT_EQ(dismissReport(second), 1);
  EXPECT_TRUE(names().empty());

  first.signal(SIGKILL);
  EXPECT_EQ(first.waitExit(), 128 + SIGKILL);
  PtySession third(options("err3"));
  ASSERT_TRUE(third.waitFor("your name please?"));
  third.send("A TECHNICIAN\r17\r");
  ASSERT_TRUE(third.waitFor("push a key"));
  third.send("6\r");
  EXPECT_EQ(third.waitExit(), 0);
  EXPECT_EQ(names(), (std::set<std::string>{"RARE.001", "RARE.001.history"}));
}

// Something of the data file's name that cannot be read as a file ends the
// run at start, never in a first-run set-up whose quit would replace it.
TEST_F(BinaryTest, DataFileThatCannotBeReadEndsTheRunAndStaysAsItIs) {
  ASSERT_EQ(mkdir(path("RARE.001").c_str(), 0755), 0);
  {
    PtySession session(options());
    ASSERT_TRUE(session.waitFor("Hit any key to return to system"));
    EXPECT_EQ(session.line(2), "Path/File access error");
    EXPECT_EQ(dismissReport(session), 1);
    EXPECT_TRUE(fs::is_directory(path("RARE.001")));
    EXPECT_TRUE(fs::is_empty(path("RARE.001")));
    EXPECT_EQ(names(), std::set<std::string>{"RARE.001"});
  }
  ASSERT_EQ(rmdir(path("RARE.001").c_str()), 0);

  // A file the user may not read: as the super-user, run as nobody.
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chmod(path("RARE.001").c_str(), 0), 0);
  PtyOptions o = options("err2");
  std::optional<ProgramAsUser> nobody;
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(directory.c_str(), 0777), 0);  // for nobody's standard error
    nobody.emplace(OtherUser{}, BINWISE_BINARY, directory);
    if (!nobody->unavailable().empty()) {
      GTEST_SKIP() << nobody->unavailable() << ", and no file is unreadable to the super-user";
    }
    o = options("err2", "", nobody->program());
    o.argv = nobody->command(o.argv);
  }
  PtySession session(o);
  ASSERT_TRUE(session.waitFor("Hit any key to return to system"));
  EXPECT_EQ(session.line(2), "Path/File access error");
  EXPECT_EQ(dismissReport(session), 1);
  EXPECT_EQ(readFile("err2"), "binwise: RARE.001: Path/File access error\n");
  ASSERT_EQ(chmod(path("RARE.001").c_str(), 0644), 0);
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(names(), std::set<std::string>{"RARE.001"});
}

TEST_F(BinaryTest, ScreenComesBackWholeAfterSuspendAndResize) {
  writeFile("RARE.001", exampleFile);
  PtySession session(options());
  ASSERT_TRUE(session.waitFor("push a key"));
  session.send("\r");
  ASSERT_TRUE(session.waitFor(menuPrompt));

  session.signal(SIGTSTP);
  session.pump(200);
  session.signal(SIGCONT);
  ASSERT_TRUE(session.waitFor(menuPrompt));
  session.pump(200);
  EXPECT_EQ(session.line(1), " MAIN MENU for inventory control program");
  EXPECT_EQ(session.line(12), " QUIT NOW........................................................6");

  session.resize(20, 60);
  session.pump(300);
  session.resize(25, 80);
  ASSERT_TRUE(session.waitFor(menuPrompt));
  session.pump(200);
  EXPECT_EQ(session.line(1), " MAIN MENU for inventory control program");
  EXPECT_EQ(session.line(2), " This is private information for A TECHNICIAN    Number 17");
  EXPECT_EQ(session.line(15), " now have  2  items on hand");
  EXPECT_EQ(session.line(17), menuPrompt);

  // Still listening: the quit goes through.
  session.send("6\r");
  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
}

// True once the process pid is stopped, within a few seconds.
bool stopsSoon(int pid) {
  for (int waited = 0; waited < 3000; waited += 10) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t afterName = text.rfind(") ");
    if (afterName != std::string::npos && afterName + 2 < text.size() && text[afterName + 2] == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// SIGSTOP, which the program never sees, while the shell then takes the
// terminal back in its own cooked mode and writes on it: SIGCONT brings the
// program's keys and its whole screen back, with the bytes with which the
// screen comes back after Ctrl+Z (here SIGTSTP, which the kernel does not
// stop a program without a job-control shell for, so that the program leaves
// the screen and takes it back at once).
TEST_F(BinaryTest, ScreenAndKeysComeBackAfterAStopTheProgramNeverSaw) {
  writeFile("RARE.001", exampleFile);
  PtySession session(options());
  ASSERT_TRUE(session.waitFor("push a key"));
  session.pump(200);
  const std::string welcome = session.screenText();
  // Sends sig, then what the shell does, if anything, then SIGCONT; the bytes written meanwhile.
  auto bytesOfReturn = [&](int sig, const char* shellText) {
    std::size_t before = session.output().size();
    session.signal(sig);
    if (shellText != nullptr) {
      EXPECT_TRUE(stopsSoon(session.pid()));
      session.shellTakesTerminal(shellText);
      session.pump(200);
      EXPECT_NE(session.screenText(), welcome);  // the shell's lines show
      before = session.output().size();
      session.signal(SIGCONT);
    }
    for (int waited = 0; session.screenText() != welcome && waited < 3000; waited += 20) session.pump(20);
    session.pump(300);
    EXPECT_EQ(session.screenText(), welcome);
    return session.output().substr(before);
  };
  const std::string suspended = bytesOfReturn(SIGTSTP, nullptr);
  const std::string stopped = bytesOfReturn(SIGSTOP, "\r\n[1]+  Stopped                 binwise\r\n$ ");
  EXPECT_THAT(suspended, testing::EndsWith(stopped));
  EXPECT_NE(stopped.find("\x1b[2J"), std::string::npos);  // drawn whole

  // Keys raw again: one key, without Enter, ends the welcome screen; Ctrl+C at an entry is the break.
  EXPECT_EQ(session.settingsNow().c_lflag & (ISIG | ICANON | ECHO), 0u);
  session.send("x");
  EXPECT_TRUE(session.waitFor(menuPrompt, 3000)) << session.screenText();
  session.send("\x03");
  EXPECT_TRUE(session.waitFor("*Break*", 3000)) << session.screenText();
  EXPECT_EQ(dismissReport(session), 130);
  EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
}

// The line on standard error names the data file by the name it was found under.
TEST_F(BinaryTest, FailureMessageStaysOnStandardErrorNamingTheDataFile) {
  const std::string cutShort = "\"A TECHNICIAN   \",\"17  \",0,1,\"no\"\r\n";
  for (const char* name : {"RARE.001", "rare.001"}) {
    SCOPED_TRACE(name);
    fs::remove(path("RARE.001"));
    fs::remove(path("rare.001"));
    writeFile(name, cutShort);
    PtySession session(options());
    ASSERT_TRUE(session.waitFor("Hit any key to return to system"));
    EXPECT_EQ(session.line(2), "Input past end of file");
    EXPECT_EQ(dismissReport(session), 1);
    EXPECT_EQ(readFile("err"), "binwise: " + std::string(name) + ": Input past end of file\n");
    EXPECT_EQ(readFile(name), cutShort);
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
  }
}

// Each reason the terminal cannot be used is told on standard error, on the
// line of the failure's own message.
TEST_F(BinaryTest, NoUsableTerminalIsAFailureBeforeAnythingIsShown) {
  // ncurses keeps the record of a terminal it refused; that is the library's
  // own, so a leak checker in the build is told to pass over it.
  writeFile("leaks.supp", "leak:new_prescr\n");
  const std::string leaks = "LSAN_OPTIONS=print_suppressions=0:suppressions=" + path("leaks.supp");
  struct Case {
    std::string environment;
    const char* redirect;
    std::string reason;
  };
  const Case cases[] = {
      {"TERM=no-such-terminal", "", "the terminal type is unknown"},
      {"TERM", "", "TERM is not set"},
      {"TERM=dumb", "", "the terminal cannot place the cursor"},
      {"TERM=xterm-256color", " </dev/null", "standard input is not a terminal"},
      {"TERM=xterm-256color", " >out", "standard output is not a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + c.redirect);
    PtyOptions o = options();
    o.argv[2] = std::string("exec \"$0\" 2>err") + c.redirect;
    o.environment = {c.environment, leaks};
    PtySession session(o);

    EXPECT_EQ(session.waitExit(), 1);
    EXPECT_EQ(readFile("err"), "binwise: Illegal function call: " + c.reason + "\n");
    EXPECT_EQ(session.output(), "");
    EXPECT_FALSE(fs::exists(path("RARE.001")));
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
  }
  EXPECT_EQ(readFile("out"), "");
}

// At 80 x 24, lines 1 to 24 show exactly what they show at 80 x 25.
TEST_F(BinaryTest, EightyByTwentyFourShowsTheScreensAsEightyByTwentyFive) {
  writeFile("RARE.001", exampleFile);
  // Lines 1 to 24 of a screen with the colours of every cell, and the cursor.
  struct Shown {
    std::vector<std::string> lines;
    std::vector<int> colours;
    int cursorRow = 0, cursorColumn = 0;
    bool operator==(const Shown&) const = default;
  };
  auto shown = [](const PtySession& s) {
    Shown screen;
    for (int row = 1; row <= 24; ++row) {
      screen.lines.push_back(s.line(row));
      for (int column = 1; column <= 80; ++column) {
        const CellColour colour = s.colour(row, column);
        screen.colours.push_back(colour.foreground * 256 + colour.background);
      }
    }
    screen.cursorRow = s.cursorRow();
    screen.cursorColumn = s.cursorColumn();
    return screen;
  };
  // One run at a time: the welcome screen and the main menu, then quit.
  auto run = [&](int rows) {
    PtyOptions o = options();
    o.rows = rows;
    PtySession session(o);
    std::vector<Shown> screens;
    EXPECT_TRUE(session.waitFor("push a key")) << session.screenText();
    session.pump(200);
    screens.push_back(shown(session));
    session.send("\r");
    EXPECT_TRUE(session.waitFor(menuPrompt)) << session.screenText();
    session.pump(200);
    screens.push_back(shown(session));
    session.send("6\r");
    EXPECT_EQ(session.waitExit(), 0);
    return screens;
  };
  const std::vector<Shown> wide = run(25), narrow = run(24);
  ASSERT_EQ(narrow.size(), 2u);
  ASSERT_EQ(wide.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(narrow[i].lines, wide[i].lines) << (i == 0 ? "welcome screen" : "main menu");
    EXPECT_TRUE(narrow[i] == wide[i]) << (i == 0 ? "welcome screen" : "main menu");
  }
  EXPECT_EQ(narrow[1].lines[0], " MAIN MENU for inventory control program");
  EXPECT_EQ(narrow[0].colours[23 * 80 + 79], 7 * 256 + 4);  // line 24, column 80: light grey on blue
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

// The program in locales without UTF-8: the C locale, and Latin-1 where the
// system can build it. The screens, all plain ASCII, look as in UTF-8, and a
// character typed in the locale's own encoding is stored as its code page
// 437 byte (e acute: 130).
TEST_F(BinaryTest, LocalesWithoutUtf8ShowTheScreensAndTakeTypedCharacters) {
  writeFile("RARE.001", exampleFile);
  auto welcomeLines = [&](const std::vector<std::string>& environment) {
    PtyOptions o = options();
    o.environment = environment;
    PtySession session(o);
    EXPECT_TRUE(session.waitFor("push a key")) << session.screenText();
    session.pump(200);
    std::vector<std::string> lines;
    for (int row = 1; row <= 25; ++row) lines.push_back(session.line(row));
    EXPECT_EQ(session.colour(1, 1).background, 4);
    return lines;
  };
  const std::vector<std::string> utf8 = welcomeLines({});
  EXPECT_EQ(welcomeLines({"LANG=C", "LC_ALL=C"}), utf8);

  const fs::path locales = directory / "locales";
  const std::string build =
      "localedef -i en_US -f ISO-8859-1 '" + (locales / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1";
  fs::create_directories(locales);
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef cannot build a Latin-1 locale here";
  const std::vector<std::string> latin1 = {"LOCPATH=" + locales.string(), "LANG=en_US.ISO-8859-1",
                                           "LC_ALL=en_US.ISO-8859-1"};
  EXPECT_EQ(welcomeLines(latin1), utf8);

  // A new item whose description is typed in Latin-1, then quit and save.
  PtyOptions o = options();
  o.environment = latin1;
  PtySession session(o);
  const std::pair<const char*, std::string> steps[] = {
      {"push a key", "2"},
      {"enter number? 2", "\r"},
      {"enter number?", "1\r"},
      {"EVERY TIME", "ZZ-1\r"},
      {"bin number to 4 digits/letters?", "B1\r"},
      {"quantity you have on hand - two digits?", "1\r"},
      {"quantity you want on hand - two digits?", "2\r"},
      {"price of item?", "3\r"},
      {"a short description of item to 30 characters?", "\xe9T\r"},
  };
  for (const auto& [shown, keys] : steps) {
    ASSERT_TRUE(session.waitFor(shown)) << shown << "\n" << session.screenText();
    session.pump(100);
    session.send(keys);
  }
  // The item is listed above the next part number's prompt, e acute shown as a substitute.
  EXPECT_TRUE(session.waitFor("B1      1    2   3             ?T")) << session.screenText();
  session.pump(200);
  session.send("\r");  // no further part number: back to the section's menu
  ASSERT_TRUE(session.waitFor("to quit.................................3")) << session.screenText();
  session.pump(200);
  session.send("3\r");
  ASSERT_TRUE(session.waitFor(menuPrompt)) << session.screenText();
  session.pump(200);
  session.send("6\r");
  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_NE(readFile("RARE.001").find("\"\x82T                             \""), std::string::npos)
      << readFile("RARE.001");
}

// The system calls of a change, as strace sees them on the real program:
// once the key that completes a change is read, the rescue file's new
// contents are flushed, renamed into place and the directory flushed, and
// the change's line written to the history and flushed, before anything
// more is written to the terminal, the next prompt included.
TEST_F(BinaryTest, ChangeIsOnTheDiskBeforeTheNextPromptIsWritten) {
  if (std::system("strace -o /dev/null true 2>/dev/null") != 0) {
    GTEST_SKIP() << "strace cannot trace a program here (scripts/setup.sh test installs it)";
  }
  writeFile("RARE.001", exampleFile);
  PtyOptions o = options();
  o.argv = {"/bin/sh", "-c",
            "exec strace -o \"$1\" -e trace=openat,read,write,fsync,fdatasync,rename,renameat,renameat2 \"$0\" "
            "2>err",
            BINWISE_BINARY, path("trace")};
  // A leak checker in the build cannot work under a tracer; the rest of the
  // checks stay.
  const char* asan = std::getenv("ASAN_OPTIONS");
  o.environment = {"ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"};
  PtySession session(o);
  ASSERT_TRUE(session.waitFor("push a key"));
  session.send("3\r");
  ASSERT_TRUE(session.waitFor(" change part quantities"));
  // Two quantities: the rescue file made, then replaced.
  for (const char* quantity : {"7", "8"}) {
    session.send("1\r");
    ASSERT_TRUE(session.waitFor("just push enter to quit"));
    session.send("XY-9\r");
    ASSERT_TRUE(session.waitFor("new quantity?"));
    session.pump(100);
    session.send(std::string(quantity) + "\r");
    // The next pass: a cleared screen, the part number asked for again.
    for (int waited = 0; session.line(5) != "" && waited < 10000; waited += 20) session.pump(20);
    ASSERT_EQ(session.line(3), "enter part number    ?");
    session.send("\r");
    ASSERT_TRUE(session.waitFor(" change part quantities"));
  }
  session.send("5\r6\r");
  EXPECT_EQ(session.waitExit(), 0) << readFile("err");

  // The calls in order: what each did, with the descriptors of directories known.
  enum Call { readKey, terminalWrite, fileFlush, directoryFlush, renameToRescue, historyWrite, historyFlush, other };
  std::vector<Call> calls;
  std::set<int> directories, histories;
  std::istringstream trace(readFile("trace"));
  for (std::string line; std::getline(trace, line);) {
    const std::size_t result = line.rfind(" = ");
    const int value = result == std::string::npos ? -1 : std::atoi(line.c_str() + result + 3);
    auto fdOf = [&](std::string_view call) { return std::atoi(line.c_str() + line.find(call) + call.size()); };
    Call call = other;
    if (line.find("openat(") != std::string::npos) {
      directories.erase(value);
      histories.erase(value);
      if (line.find("O_DIRECTORY") != std::string::npos) directories.insert(value);
      if (line.find("\"RARE.001.history\"") != std::string::npos) histories.insert(value);
    } else if (line.find("read(0,") != std::string::npos) {
      call = readKey;
    } else if (line.find("write(1,") != std::string::npos) {
      call = terminalWrite;
    } else if (line.starts_with("write(") && histories.count(fdOf("write("))) {
      call = historyWrite;
    } else if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos) {
      const int fd = fdOf(line.find("fsync(") != std::string::npos ? "fsync(" : "fdatasync(");
      call = directories.count(fd) ? directoryFlush : histories.count(fd) ? historyFlush : fileFlush;
    } else if (line.find("rename") != std::string::npos && line.find(", \"RARE.001.save\"") != std::string::npos) {
      call = renameToRescue;
    }
    if (call != other) calls.push_back(call);
  }
  int changes = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] != renameToRescue) continue;
    ++changes;
    SCOPED_TRACE("change " + std::to_string(changes));
    std::size_t key = i;
    while (key > 0 && calls[key] != readKey) --key;
    std::size_t flushed = i;
    while (flushed < calls.size() && calls[flushed] != directoryFlush) ++flushed;
    ASSERT_LT(flushed, calls.size()) << "the directory is flushed";
    EXPECT_NE(std::find(calls.begin() + key, calls.begin() + i, fileFlush), calls.begin() + i)
        << "the new contents are flushed before the rename";
    EXPECT_EQ(std::find(calls.begin() + key, calls.begin() + flushed, terminalWrite), calls.begin() + flushed)
        << "nothing reaches the terminal between the key and the flushes";
    const auto prompt = std::find(calls.begin() + flushed, calls.end(), terminalWrite);
    EXPECT_NE(prompt, calls.end()) << "the next prompt";
    const auto written = std::find(calls.begin() + flushed, prompt, historyWrite);
    EXPECT_NE(written, prompt) << "the history's line before the next prompt";
    EXPECT_NE(std::find(written, prompt, historyFlush), prompt) << "and flushed";
  }
  EXPECT_EQ(changes, 2);
}

}  // namespace
