#include "app/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "store/file_system.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const Key shiftAlone = plainKey(KeyKind::noCharacter);

// From the main menu: XY-9's quantity on hand set to 7 in the update
// section, and back to the main menu.
const char* const changeQuantity = "3\r1\rXY-9\r7\r\r5\r";
// The example file after that change.
const std::string changedFile =
    "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",5,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"XY-9           \",\"B3  \",7,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

const char* const rescueNotice =
    "binwise: RARE.001.save holds work from an interrupted run; to restore it: mv RARE.001.save RARE.001";

// Every run starts in a fresh, empty directory of its own; the screen at
// every wait for a key is kept, so that a test can look at screens that
// later ones replaced.
class RunTest : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    terminal.keepScreens = true;
  }

  RunOutcome run() { return runBinwise(terminal, printer); }
};

TEST_F(RunTest, FirstRunSetsUpGreetsAndQuitsWritingTheHeaderLine) {
  terminal.press("A TECHNICIAN\r17\r");
  terminal.press(shiftAlone);  // welcome screen
  terminal.press("6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_EQ(outcome.failureMessage, "");
  EXPECT_TRUE(terminal.script.empty());
  EXPECT_TRUE(terminal.showedLine(5, "  your name please? A TECHNICIAN"));
  EXPECT_TRUE(terminal.showedLine(18, " This is a parts inventory for A TECHNICIAN"));
  EXPECT_TRUE(terminal.showedLine(20, " there is  0  items at this time"));
  EXPECT_TRUE(terminal.showedLine(14, " previous inventory count was  0"));
  EXPECT_EQ(readFile("RARE.001"),
            "\"A TECHNICIAN   \",\"17  \",0,1,\"no                             \",\"no      \"\r\n");
  EXPECT_FALSE(fs::exists("RARE.001.save"));
}

TEST_F(RunTest, NextRunLoadsTheFileAndGoesStraightToTheWelcomeScreen) {
  terminal.press("A VERY LONG TECHNICIAN NAME\r7\r");
  terminal.press(shiftAlone);
  terminal.press("6\r");
  ASSERT_EQ(run().status, exitQuit);

  ScriptedTerminal second;
  second.keepScreens = true;
  second.press(shiftAlone);
  second.press("6\r");
  EXPECT_EQ(runBinwise(second, printer).status, exitQuit);
  ASSERT_FALSE(second.screens.empty());  // no set-up: the first wait is the welcome's
  EXPECT_EQ(trimmedLine(second.screens[0], 1), "          Dedicated inventory program for service parts");
  EXPECT_TRUE(second.showedLine(18, " This is a parts inventory for A VERY LONG TEC"));
  EXPECT_TRUE(second.showedLine(19, " Technician number 7"));
  EXPECT_TRUE(second.showedLine(20, " there is  0  items at this time"));
}

TEST_F(RunTest, LoadedFileIsShownCountedAndWrittenBackUnchanged) {
  writeFile("RARE.001", exampleFile);
  terminal.press(shiftAlone);
  terminal.press("7\r0\r\r6\r");  // three redraws before quitting

  EXPECT_EQ(run().status, exitQuit);

  EXPECT_TRUE(terminal.showedLine(18, " This is a parts inventory for A TECHNICIAN"));
  EXPECT_TRUE(terminal.showedLine(19, " Technician number 17"));
  EXPECT_TRUE(terminal.showedLine(20, " there is  2  items at this time"));
  EXPECT_TRUE(terminal.showedLine(2, " This is private information for A TECHNICIAN    Number 17"));
  EXPECT_TRUE(terminal.showedLine(14, " previous inventory count was  2"));
  EXPECT_TRUE(terminal.showedLine(15, " now have  2  items on hand"));
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

TEST_F(RunTest, GoingRoundTheMenuAnyNumberOfTimesEndsTheSameWay) {
  writeFile("RARE.001", exampleFile);
  terminal.press(shiftAlone);
  for (int i = 0; i < 20000; ++i) terminal.press(i % 2 ? "0\r" : "5\r\r\r");
  terminal.press("6\r");

  EXPECT_EQ(run().status, exitQuit);
  EXPECT_TRUE(terminal.script.empty());
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

TEST_F(RunTest, DataFileCutShortEndsWithTheFailureReportAndNoSetUp) {
  const std::string cutShort(exampleFile.substr(0, exampleFile.size() - 12));
  writeFile("RARE.001", cutShort);
  terminal.press("x");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitFailure);
  EXPECT_EQ(outcome.failureMessage, "Input past end of file");
  EXPECT_EQ(outcome.failureFile, "RARE.001");
  EXPECT_EQ(terminal.screenText(),
            "\n"
            "Input past end of file\n"
            "\n"
            "Hit any key to return to system\n");
  EXPECT_EQ(terminal.shown.row, 4);  // waiting right after the invitation
  EXPECT_EQ(terminal.shown.column, 32);
  EXPECT_TRUE(terminal.script.empty());  // the key was waited for
  EXPECT_EQ(readFile("RARE.001"), cutShort);
  EXPECT_FALSE(fs::exists("RARE.001.save"));
}

// A save onto a full disk: the report, the old file as it was and nothing
// else, then the main menu as ever; the quit once there is room writes the work.
TEST_F(RunTest, FailedSaveGoesBackToTheMenuAndTheNextQuitWritesTheWork) {
  writeFile("RARE.001", exampleFile);
  static int fullDiskFlushes;
  fullDiskFlushes = 2;  // the data file's new contents and the rescue file's
  fileSystem.fsync = [](int fd) {
    if (fullDiskFlushes == 0) return realFileSystem().fsync(fd);
    --fullDiskFlushes;
    errno = ENOSPC;
    return -1;
  };
  std::set<std::string> namesAtReport;
  std::string fileAtReport;
  terminal.atWait = [&](const ScreenModel& screen) {
    if (trimmedLine(screen, 4) != "Hit any key to return to main menu") return;
    namesAtReport = directoryNames();
    fileAtReport = readFile("RARE.001");
  };
  terminal.press(shiftAlone);
  terminal.press(changeQuantity);
  terminal.press("6\r");
  terminal.press("k");    // the key the report waits for
  terminal.press("0\r");  // the menu as at any time: drawn again
  terminal.press("6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_EQ(outcome.failureMessage, "");
  EXPECT_TRUE(outcome.notices.empty());
  EXPECT_TRUE(terminal.script.empty());
  auto report = std::find_if(terminal.screens.begin(), terminal.screens.end(), [](const ScreenModel& screen) {
    return trimmedLine(screen, 4) == "Hit any key to return to main menu";
  });
  ASSERT_NE(report, terminal.screens.end());
  EXPECT_EQ(trimmedLine(*report, 1), "");
  EXPECT_EQ(trimmedLine(*report, 2), "Disk full");
  EXPECT_EQ(trimmedLine(*report, 3), "");
  EXPECT_EQ(trimmedLine(*report, 5), "");
  EXPECT_EQ(report->row, 4);
  EXPECT_EQ(report->column, 35);
  EXPECT_EQ(fileAtReport, exampleFile);
  EXPECT_EQ(namesAtReport, std::set<std::string>{"RARE.001"});
  ASSERT_NE(report + 1, terminal.screens.end());
  EXPECT_EQ(trimmedLine(report[1], 1), " MAIN MENU for inventory control program");
  EXPECT_EQ(trimmedLine(report[1], 14), " previous inventory count was  2");
  EXPECT_EQ(trimmedLine(report[1], 15), " now have  2  items on hand");
  EXPECT_EQ(readFile("RARE.001"), changedFile);
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile) << "the failed save left none, the next one keeps the old file";
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
}

// A data file that may not be written: the work goes to the rescue file,
// and the report says so; break from the menu still abandons the run.
TEST_F(RunTest, SaveRefusedKeepsTheWorkInTheRescueFileAndBreakStillAbandons) {
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chmod("RARE.001", 0444), 0);
  terminal.press(shiftAlone);
  terminal.press(changeQuantity);
  terminal.press("6\r");
  terminal.press("k");
  terminal.press("\x03");
  terminal.press("x");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitBreak);
  EXPECT_EQ(outcome.notices, std::vector<std::string>{rescueNotice});
  const ScreenModel* report = terminal.findLine(5, "Hit any key to return to main menu");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(trimmedLine(*report, 2), "Path/File access error");
  EXPECT_EQ(trimmedLine(*report, 3), "");
  EXPECT_EQ(trimmedLine(*report, 4), "Your work is kept in RARE.001.save");
  EXPECT_EQ(terminal.lineText(17), "             enter number? *Break*");
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(fs::status("RARE.001").permissions() & fs::perms::all, fs::perms(0444));
  EXPECT_EQ(readFile("RARE.001.save"), changedFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.save"}));
}

// Once the cause is mended the quit writes the work, and the rescue file of
// the failed save goes: it would only offer an older list back.
TEST_F(RunTest, RescueFileOfAFailedSaveGoesOnceTheSaveSucceeds) {
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chmod("RARE.001", 0444), 0);
  terminal.atWait = [](const ScreenModel& screen) {
    if (trimmedLine(screen, 4) == "Your work is kept in RARE.001.save") chmod("RARE.001", 0644);
  };
  terminal.press(shiftAlone);
  terminal.press(changeQuantity);
  terminal.press("6\rk6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_TRUE(terminal.showedLine(4, "Your work is kept in RARE.001.save"));
  EXPECT_EQ(readFile("RARE.001"), changedFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
  EXPECT_TRUE(outcome.notices.empty());
}

// A rescue file that this run did not write is never removed, and every
// ending names it.
TEST_F(RunTest, RescueFileOfAnEarlierRunStaysAndIsNamedAtTheEnd) {
  writeFile("RARE.001", exampleFile);
  writeFile("RARE.001.save", changedFile);
  terminal.press(shiftAlone);
  terminal.press("6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_EQ(outcome.notices, std::vector<std::string>{rescueNotice});
  EXPECT_EQ(readFile("RARE.001.save"), changedFile);
}

// Another run holds the data file: refused at start, before any set-up, and
// nothing written or created.
TEST_F(RunTest, SecondRunOnTheSameDataFileIsRefused) {
  for (bool firstRun : {true, false}) {
    SCOPED_TRACE(firstRun ? "no data file yet" : "a data file");
    fs::remove("RARE.001");
    if (!firstRun) writeFile("RARE.001", exampleFile);
    int other = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ScriptedTerminal second;
    second.press("x");

    RunOutcome outcome = runBinwise(second, printer);
    close(other);

    EXPECT_EQ(outcome.status, exitFailure);
    EXPECT_EQ(outcome.failureMessage, "Permission denied");
    EXPECT_EQ(outcome.failureFile, "RARE.001");
    EXPECT_EQ(outcome.notices,
              std::vector<std::string>{"binwise: RARE.001: another run of binwise is using this data file"});
    // The screen says why, as standard error does: the technician may never
    // see that.
    EXPECT_EQ(second.screenText(),
              "\n"
              "Permission denied\n"
              "another run of binwise is using this data file\n"
              "\n"
              "Hit any key to return to system\n");
    EXPECT_TRUE(second.script.empty());
    if (firstRun) {
      EXPECT_TRUE(fs::is_empty(directory));
    } else {
      EXPECT_EQ(readFile("RARE.001"), exampleFile);
      EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
    }
  }
}

// A file system that cannot lock leaves the run unlocked: it goes on as a
// locked one does, screens and file alike, and says so on standard error.
TEST_F(RunTest, RunWithoutTheLockGoesOnAndSaysSo) {
  std::vector<std::string> lockedScreens;
  for (bool canLock : {true, false}) {
    SCOPED_TRACE(canLock ? "locked" : "no locks");
    writeFile("RARE.001", exampleFile);
    if (!canLock) {
      fileSystem.flock = [](int, int) {
        errno = ENOLCK;
        return -1;
      };
    }
    ScriptedTerminal run;
    run.keepScreens = true;
    run.press(shiftAlone);
    run.press(changeQuantity);
    run.press("6\r");
    RunOutcome outcome = runBinwise(run, printer);
    EXPECT_EQ(outcome.status, exitQuit);
    EXPECT_EQ(readFile("RARE.001"), changedFile);
    std::vector<std::string> screens;
    for (const ScreenModel& screen : run.screens) {
      std::string text;
      for (int row = 1; row <= 25; ++row) text += trimmedLine(screen, row) + "\n";
      screens.push_back(text);
    }
    if (canLock) {
      EXPECT_TRUE(outcome.notices.empty());
      lockedScreens = screens;
    } else {
      EXPECT_EQ(outcome.notices, std::vector<std::string>{"binwise: .: No locks available; the data file is not "
                                                          "locked, so another run of binwise may use it at the "
                                                          "same time"});
      EXPECT_EQ(screens, lockedScreens);
    }
  }
}

TEST_F(RunTest, BreakAtAnEntryEndsTheRunWithoutWritingAnything) {
  writeFile("RARE.001", exampleFile);
  terminal.press(shiftAlone);
  terminal.press("12\x03");
  terminal.press("x");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitBreak);
  EXPECT_EQ(outcome.failureMessage, "");
  EXPECT_EQ(terminal.lineText(17), "             enter number? 12*Break*");
  EXPECT_EQ(terminal.lineText(18), "Hit any key to return to system");
  EXPECT_TRUE(terminal.script.empty());
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_FALSE(fs::exists("RARE.001.save"));
}

TEST_F(RunTest, BreakDuringAFirstRunLeavesNoFile) {
  terminal.press("A TECH\x03");
  EXPECT_EQ(run().status, exitBreak);
  EXPECT_EQ(terminal.lineText(5), "  your name please? A TECH*Break*");
  EXPECT_EQ(terminal.lineText(6), "Hit any key to return to system");
  EXPECT_TRUE(fs::is_empty(directory));
}

// A cut-off run keeps the work in RARE.001.save; the interrupt key abandons
// it. The status is the shell's for the signal, a lost terminal a hang-up's.
TEST_F(RunTest, CutOffRunsKeepTheTableBesideTheDataFile) {
  struct Case {
    const char* cause;
    int signal;  // 0: the keyboard went away
    bool rescued;
    int status;
  };
  const Case cases[] = {
      {"lost input", 0, true, 129},    {"SIGHUP", SIGHUP, true, 129},   {"SIGTERM", SIGTERM, true, 143},
      {"SIGQUIT", SIGQUIT, true, 131}, {"SIGUSR1", SIGUSR1, true, 138}, {"SIGINT", SIGINT, false, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    fs::remove("RARE.001.save");
    writeFile("RARE.001", exampleFile);
    ScriptedTerminal cutOff;
    cutOff.keepScreens = true;
    cutOff.press(shiftAlone);
    if (c.signal != 0) cutOff.press(Key{KeyKind::endingSignal, 0, c.signal});

    RunOutcome outcome = runBinwise(cutOff, printer);

    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.failureMessage, "");
    EXPECT_EQ(readFile("RARE.001"), exampleFile);
    EXPECT_EQ(fs::exists("RARE.001.save"), c.rescued);
    if (c.rescued) {
      EXPECT_EQ(readFile("RARE.001.save"), exampleFile);
      EXPECT_EQ(outcome.notices, std::vector<std::string>{rescueNotice});
    } else {
      EXPECT_TRUE(outcome.notices.empty());
    }
    EXPECT_EQ(cutOff.screens.size(), 2u);  // no wait after the cut
  }
}

TEST_F(RunTest, FirstRunCutOffKeepsTheNameInTheRescueFileOnly) {
  terminal.press("A TECHNICIAN\r17\r");
  EXPECT_EQ(run().status, 129);
  EXPECT_FALSE(fs::exists("RARE.001"));
  EXPECT_EQ(readFile("RARE.001.save"),
            "\"A TECHNICIAN   \",\"17  \",0,1,\"no                             \",\"no      \"\r\n");
}

TEST_F(RunTest, PrinterFailureGoesBackToTheMenuWithNothingLost) {
  writeFile("RARE.001", exampleFile);
  printer.failAfter = 10;
  printer.failMessage = "Out of paper";
  terminal.press(shiftAlone);
  terminal.press("4\ry\r");
  terminal.press("k");  // the key the failure message waits for
  terminal.press("6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_EQ(outcome.failureMessage, "");
  // Below the report's question: an empty line, the message, an empty line
  // and the invitation, with the cursor after it.
  const ScreenModel* failure = terminal.findLine(16, "Hit any key to return to main menu");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(trimmedLine(*failure, 12), "y to print, n to quit ? y");
  EXPECT_EQ(trimmedLine(*failure, 13), "");
  EXPECT_EQ(trimmedLine(*failure, 14), "Out of paper");
  EXPECT_EQ(trimmedLine(*failure, 15), "");
  EXPECT_EQ(failure->row, 16);
  EXPECT_EQ(failure->column, 35);
  EXPECT_EQ(terminal.lineText(1), " MAIN MENU for inventory control program");
  EXPECT_EQ(printer.abandoned, 1);
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

// Why the printer failed, as the spooler put it, on the line under the
// message: one line of the screen at most, the rest of the report in its
// place below.
TEST_F(RunTest, PrinterFailureShowsItsReasonUnderTheMessage) {
  const std::string eighty = "lp: " + std::string(76, 'x');
  const struct {
    std::string reason;
    std::string shown;
  } cases[] = {
      {"lp: Error - No default destination.", "lp: Error - No default destination."},
      {eighty, eighty},
      {eighty + "cut off", eighty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    writeFile("RARE.001", exampleFile);
    ScriptedTerminal screen;
    screen.keepScreens = true;
    printer.failAfter = 10;
    printer.failMessage = "Device unavailable";
    printer.failReason = c.reason;
    screen.press(shiftAlone);
    screen.press("4\ry\r");
    screen.press("k");
    screen.press("6\r");

    RunOutcome outcome = runBinwise(screen, printer);

    EXPECT_EQ(outcome.status, exitQuit);
    const ScreenModel* failure = screen.findLine(17, "Hit any key to return to main menu");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(trimmedLine(*failure, 12), "y to print, n to quit ? y");
    EXPECT_EQ(trimmedLine(*failure, 13), "");
    EXPECT_EQ(trimmedLine(*failure, 14), "Device unavailable");
    EXPECT_EQ(trimmedLine(*failure, 15), c.shown);
    EXPECT_EQ(trimmedLine(*failure, 16), "");
    EXPECT_EQ(failure->row, 17);
    EXPECT_EQ(failure->column, 35);
    EXPECT_EQ(screen.lineText(1), " MAIN MENU for inventory control program");
  }
}

}  // namespace
