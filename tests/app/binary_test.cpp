// The built program on a pseudo-terminal, as a technician starts it.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;

const char* const menuPrompt = "             enter number?";

// The program runs in the test's own directory.
class BinaryTest : public InWorkDirectory {
 protected:
  std::string path(const std::string& name) const { return (directory / name).string(); }

  // The program with its standard error sent to the file "err".
  PtyOptions options() const {
    PtyOptions o;
    o.argv = {"/bin/sh", "-c", "exec \"$0\" 2>err", BINWISE_BINARY};
    o.directory = directory.string();
    return o;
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

// Ending signals arriving while an entry is typed and during a pause.
TEST_F(BinaryTest, EndingSignalsLeaveTheDataFileAndKeepTheWorkUnlessInterrupted) {
  struct Case {
    int signal;
    bool atPause;
    bool rescued;
  };
  const Case cases[] = {
      {SIGTERM, false, true}, {SIGTERM, true, true}, {SIGHUP, false, true},
      {SIGHUP, true, true},   {SIGINT, false, false}, {SIGINT, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.atPause ? " at a pause" : " at an entry"));
    fs::remove("RARE.001.save");
    writeFile("RARE.001", exampleFile);
    PtySession session(options());
    ASSERT_TRUE(session.waitFor("push a key"));
    if (!c.atPause) {
      session.send("12");
      ASSERT_TRUE(session.waitFor("enter number? 12"));
    }
    session.signal(c.signal);

    EXPECT_EQ(session.waitExit(), 130);
    EXPECT_EQ(readFile("RARE.001"), exampleFile);
    EXPECT_EQ(fs::exists("RARE.001.save"), c.rescued);
    if (c.rescued) {
      EXPECT_EQ(readFile("RARE.001.save"), exampleFile);
    }
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
  }
}

TEST_F(BinaryTest, TerminalGoingAwayKeepsTheWork) {
  writeFile("RARE.001", exampleFile);
  PtySession session(options());
  ASSERT_TRUE(session.waitFor("push a key"));
  session.send("3");
  ASSERT_TRUE(session.waitFor("enter number? 3"));
  session.closeTerminal();

  EXPECT_EQ(session.waitExit(), 130);
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(readFile("RARE.001.save"), exampleFile);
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
    session.pump(1000);  // keys typed during the report's brief delay are thrown away
    session.send("x");

    EXPECT_EQ(session.waitExit(), 1);
    EXPECT_EQ(readFile("err"), "binwise: " + std::string(name) + ": Input past end of file\n");
    EXPECT_EQ(readFile(name), cutShort);
    EXPECT_TRUE(sameSettings(session.settingsNow(), session.settingsAtStart()));
  }
}

TEST_F(BinaryTest, NoUsableTerminalIsAFailureBeforeAnythingIsShown) {
  // ncurses keeps the record of a terminal it refused; that is the library's
  // own, so a leak checker in the build is told to pass over it.
  writeFile("leaks.supp", "leak:new_prescr\n");
  PtyOptions o = options();
  o.environment = {"TERM=no-such-terminal", "LSAN_OPTIONS=print_suppressions=0:suppressions=" + path("leaks.supp")};
  PtySession session(o);

  EXPECT_EQ(session.waitExit(), 1);
  EXPECT_EQ(readFile("err"), "Illegal function call\n");
  EXPECT_EQ(session.output(), "");
  EXPECT_FALSE(fs::exists("RARE.001"));
}

}  // namespace
