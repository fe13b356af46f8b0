#include "app/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/change.h"
#include "store/data_file.h"
#include "store/file_system.h"
#include "store/local_time.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const Key shiftAlone = plainKey(KeyKind::noCharacter);

// From the main menu: XY-9's quantity on hand set to 7 in the update
// section (the example file becomes changedExampleFile), and back to the
// main menu.
const char* const changeQuantity = "3\r1\rXY-9\r7\r\r5\r";

const char* const rescueNotice =
    "binwise: the work of this run is kept in RARE.001.save; the next start offers it back";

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

// A disk full from the change on: the change cannot be kept and the screen
// says so, the save fails with its report, the old file as it was and
// nothing else, then the main menu as ever; the quit once there is room
// writes the work.
TEST_F(RunTest, FailedSaveGoesBackToTheMenuAndTheNextQuitWritesTheWork) {
  writeFile("RARE.001", exampleFile);
  failNextFlushes(3);  // the rescue file's after the change, the data file's, the rescue file's again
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
  const ScreenModel* notice = terminal.findLine(1, "Your work could not be kept in RARE.001.save: Disk full");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(trimmedLine(*notice, 3), "just push enter to quit") << "the next pass, one line down";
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
  EXPECT_EQ(readFile("RARE.001"), changedExampleFile);
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile) << "the failed save left none, the next one keeps the old file";
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.history"}));
}

// A data file that may not be written: the work is in the rescue file,
// and the report says so; break from the menu ends the run, the work left
// there for the next start.
TEST_F(RunTest, SaveRefusedKeepsTheWorkInTheRescueFileAndBreakLeavesItThere) {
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
  EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.history", "RARE.001.save"}));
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
  EXPECT_EQ(readFile("RARE.001"), changedExampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.history"}));
  EXPECT_TRUE(outcome.notices.empty());
}

// A change undone before the quit: the data file holds the table already,
// so the quit writes nothing and leaves the backup as it is, but the
// rescue file goes all the same, as after any quit that saved the work.
TEST_F(RunTest, QuitThatWritesNothingStillRemovesTheRescueFile) {
  writeFile("RARE.001", exampleFile);
  writeFile("RARE.001.bak", "the list before the last change");
  bool rescueSeen = false;
  terminal.atWait = [&](const ScreenModel&) { rescueSeen = rescueSeen || fs::exists("RARE.001.save"); };
  terminal.press(shiftAlone);
  terminal.press(changeQuantity);
  terminal.press("3\r1\rXY-9\r0\r\r5\r");  // and back to 0
  terminal.press("6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_TRUE(outcome.notices.empty());
  EXPECT_TRUE(rescueSeen) << "the change was kept";
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(readFile("RARE.001.bak"), "the list before the last change");
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.history"}));
}

// When a file was last changed, as the offer shows it.
std::string shownTime(std::time_t time) { return localTimeText(time, "%Y-%m-%d %H:%M"); }

// The one kept-aside name in the directory, or "".
std::string keptAsideName() {
  std::string found;
  for (const std::string& name : directoryNames()) {
    if (isKeptAsideName(name)) found = name;
  }
  return found;
}

// Sets when a file was last changed.
void setChanged(const char* name, std::time_t time) {
  const timespec times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
}

const std::time_t earlierRun = 1798195260;        // 2026-12-25, in the morning
const std::time_t lastSave = earlierRun - 86400;  // the day before

// An earlier run's work that the data file lacks: the offer first, before
// anything else, in the program's words.
class RescueOfferTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    writeFile("RARE.001", exampleFile);
    setChanged("RARE.001", lastSave);
    writeFile("RARE.001.save", changedExampleFile);
    setChanged("RARE.001.save", earlierRun);
  }

  // The offer as it stands before the answer is typed.
  std::string offerScreen(bool dataFile = true) const {
    return "\n"
           "  An earlier run of binwise ended before its work was saved. Its work is\n"
           "  kept in RARE.001.save:\n"
           "\n"
           "      RARE.001.save      2 items   last changed " +
           shownTime(earlierRun) + "\n" +
           (dataFile ? "      RARE.001           2 items   saved        " + shownTime(lastSave)
                     : std::string("      RARE.001        there is no data file yet")) +
           "\n"
           "\n" +
           (dataFile ? "  y  go on with that work; RARE.001 stays as it is until you quit with 6\n"
                       "  n  keep that work aside in a file of its own and go on with RARE.001\n"
                     : "  y  go on with that work; quitting with 6 writes it to RARE.001\n"
                       "  n  keep that work aside in a file of its own and start a new list\n") +
           "\n"
           "  Go on with the work of the earlier run, y or n?\n";
  }
};

// "y": the run goes on with that work as if the earlier run had: its table
// and counts; the data file untouched until the quit saves it, with the
// backup as ever, and the rescue file kept up to date until then.
TEST_F(RescueOfferTest, YesGoesOnWithTheEarlierRunsWork) {
  std::string rescueAtMenu;
  std::string dataFileAtMenu;
  terminal.atWait = [&](const ScreenModel& screen) {
    if (trimmedLine(screen, 1) != " MAIN MENU for inventory control program") return;
    rescueAtMenu = readFile("RARE.001.save");
    dataFileAtMenu = readFile("RARE.001");
  };
  terminal.press("y\r");
  terminal.press(shiftAlone);
  terminal.press("3\r1\rAB-1234\r4\r\r5\r");  // AB-1234's quantity on hand set to 4
  terminal.press("6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_TRUE(outcome.notices.empty());
  ASSERT_GE(terminal.screens.size(), 3u);
  EXPECT_EQ(screenTextOf(terminal.screens[0]), offerScreen());
  EXPECT_EQ(terminal.screens[0].row, 11);
  EXPECT_EQ(terminal.screens[0].column, 51);
  EXPECT_EQ(trimmedLine(terminal.screens[2], 1), "          Dedicated inventory program for service parts");
  EXPECT_TRUE(terminal.showedLine(20, " there is  2  items at this time"));
  EXPECT_TRUE(terminal.showedLine(14, " previous inventory count was  2"));
  std::string changedTwice(changedExampleFile);
  changedTwice.replace(changedTwice.find("\",5,10,"), 7, "\",4,10,");
  EXPECT_EQ(rescueAtMenu, changedTwice);
  EXPECT_EQ(dataFileAtMenu, exampleFile);
  EXPECT_EQ(readFile("RARE.001"), changedTwice);
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.history"}));
}

// Taken up and then cut off, the work stays where it was, offered again.
TEST_F(RescueOfferTest, WorkTakenUpStaysOfferedWhenTheRunIsCutOffAgain) {
  terminal.press("y\r");
  terminal.press(shiftAlone);
  terminal.press("\x03x");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitBreak);
  EXPECT_EQ(outcome.notices, std::vector<std::string>{rescueNotice});
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.save"}));
}

// "n": kept aside under a name of its own, never offered again; the run
// starts on the data file, or with the first-run set-up when there is none.
TEST_F(RescueOfferTest, NoKeepsTheWorkAsideAndStartsAsUsual) {
  for (bool dataFile : {true, false}) {
    SCOPED_TRACE(dataFile ? "a data file" : "no data file");
    for (const std::string& name : directoryNames()) fs::remove(name);
    if (dataFile) {
      writeFile("RARE.001", exampleFile);
      setChanged("RARE.001", lastSave);
    }
    writeFile("RARE.001.save", changedExampleFile);
    setChanged("RARE.001.save", earlierRun);
    ScriptedTerminal second;
    second.keepScreens = true;
    second.press("n\r");
    if (dataFile) {
      second.press(shiftAlone);
      second.press("6\r");
    } else {
      second.press("A TECHNICIAN\r17\r");
      second.press(shiftAlone);
      second.press("6\r");
    }

    RunOutcome outcome = runBinwise(second, printer);

    EXPECT_EQ(outcome.status, exitQuit);
    ASSERT_GE(second.screens.size(), 3u);
    EXPECT_EQ(screenTextOf(second.screens[0]), offerScreen(dataFile));
    EXPECT_EQ(trimmedLine(second.screens[2], 1),
              dataFile ? "          Dedicated inventory program for service parts"
                       : "  Binwise has detected that this is the first time you have opened");
    const std::string keptAside = keptAsideName();
    ASSERT_NE(keptAside, "");
    EXPECT_EQ(readFile(keptAside), changedExampleFile);
    EXPECT_EQ(outcome.notices,
              std::vector<std::string>{"binwise: the work of the earlier run is kept aside in " + keptAside});
    EXPECT_FALSE(fs::exists("RARE.001.save"));
    if (dataFile) {
      EXPECT_EQ(readFile("RARE.001"), exampleFile);
    } else {
      EXPECT_EQ(readFile("RARE.001"),
                "\"A TECHNICIAN   \",\"17  \",0,1,\"no                             \",\"no      \"\r\n");
    }

    ScriptedTerminal third;
    third.keepScreens = true;
    third.press(shiftAlone);
    third.press("6\r");
    EXPECT_EQ(runBinwise(third, printer).status, exitQuit);
    ASSERT_FALSE(third.screens.empty());
    EXPECT_EQ(trimmedLine(third.screens[0], 1), "          Dedicated inventory program for service parts")
        << "not offered again";
    EXPECT_EQ(readFile(keptAside), changedExampleFile);
  }
}

// Only "y" or "n", ended by Enter: anything else draws the offer again.
TEST_F(RescueOfferTest, AnythingButYOrNAsksAgain) {
  terminal.press("Y\ryes\r\r \"n\"x\rN\r");
  terminal.press("y\r");
  terminal.press(shiftAlone);
  terminal.press("6\r");

  EXPECT_EQ(run().status, exitQuit);
  int offers = 0;
  for (const ScreenModel& screen : terminal.screens) {
    // The offer drawn afresh, waiting for the first key of the answer.
    if (screen.row == 11 && screen.column == 51 &&
        trimmedLine(screen, 11) == "  Go on with the work of the earlier run, y or n?") {
      ++offers;
      EXPECT_EQ(screenTextOf(screen), offerScreen()) << "the offer as it first was";
    }
  }
  EXPECT_EQ(offers, 5) << "a refused entry is asked for again in place, as every entry is";
  EXPECT_EQ(readFile("RARE.001"), changedExampleFile);
}

// Break at the offer ends the run; nothing is settled, nothing lost.
TEST_F(RescueOfferTest, BreakAtTheOfferLeavesEverythingAsItWas) {
  terminal.press("y\x03x");
  EXPECT_EQ(run().status, exitBreak);
  EXPECT_EQ(terminal.lineText(11), "  Go on with the work of the earlier run, y or n? y*Break*");
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.save"}));
}

// The data file holds that work after all: removed, nothing asked; the quit
// that follows changes nothing, so it writes nothing and makes no backup.
TEST_F(RescueOfferTest, WorkTheDataFileHoldsIsRemovedWithoutAQuestion) {
  writeFile("RARE.001.save", exampleFile);
  terminal.press(shiftAlone);
  terminal.press("6\r");
  RunOutcome outcome = run();
  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_TRUE(outcome.notices.empty());
  ASSERT_FALSE(terminal.screens.empty());
  EXPECT_EQ(trimmedLine(terminal.screens[0], 1), "          Dedicated inventory program for service parts");
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

// A rescue file that cannot be read: kept aside, the reason on the screen
// until a key, then the run as usual.
TEST_F(RescueOfferTest, UnreadableWorkIsKeptAsideWithTheReason) {
  writeFile("RARE.001.save", changedExampleFile.substr(0, 100));
  terminal.press("k");
  terminal.press(shiftAlone);
  terminal.press("6\r");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitQuit);
  const std::string keptAside = keptAsideName();
  ASSERT_NE(keptAside, "");
  EXPECT_EQ(readFile(keptAside), changedExampleFile.substr(0, 100));
  ASSERT_GE(terminal.screens.size(), 2u);
  EXPECT_EQ(screenTextOf(terminal.screens[0]),
            "\n"
            "  RARE.001.save is there from an earlier run, but it cannot be read as a\n"
            "  data file: Input past end of file\n"
            "  It is kept aside as " +
                keptAside +
                "; nothing is deleted.\n"
                "\n"
                "  Hit any key to go on\n");
  EXPECT_EQ(trimmedLine(terminal.screens[1], 1), "          Dedicated inventory program for service parts");
  EXPECT_EQ(outcome.notices,
            std::vector<std::string>{"binwise: the work of the earlier run is kept aside in " + keptAside});
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

// "n" where the directory refuses the new name: said on the offer until a
// key, the earlier run's file left as it is, and this run's work kept in a
// file of its own.
TEST_F(RescueOfferTest, WorkThatCannotBeKeptAsideStaysAsItIs) {
  fileSystem.renameNoReplace = [](const char* from, const char* to) {
    if (std::string(from) != "RARE.001.save") return realFileSystem().renameNoReplace(from, to);
    errno = EACCES;
    return -1;
  };
  terminal.press("n\rk");
  terminal.press(shiftAlone);
  terminal.press("3\r1\rAB-1234\r4\r\r5\r");
  terminal.press("\x03x");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitBreak);
  const ScreenModel* refused = terminal.findLine(12, "  RARE.001.save could not be kept aside: Path/File access error");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(trimmedLine(*refused, 13), "  It stays as it is; the work of this run goes to a file of its own.");
  EXPECT_EQ(trimmedLine(*refused, 15), "  Hit any key to go on");
  EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);
  const std::string own = keptAsideName();
  ASSERT_NE(own, "");
  EXPECT_NE(readFile(own).find("\"AB-1234        \",\"A12 \",4,10,"), std::string::npos) << readFile(own);
  EXPECT_EQ(outcome.notices, std::vector<std::string>{"binwise: the work of this run is kept in " + own});
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

// Without the lock no run can tell an interrupted run's file from one that
// another run is writing: nothing is offered or touched, and the work of
// this run goes to a file of its own, named at the end, after the line that
// says the directory could not be locked.
TEST_F(RescueOfferTest, WithoutTheLockNothingIsOfferedAndTheRunKeepsItsOwnFile) {
  writeFile("RARE.001.save", "another run's work");
  fileSystem.flock = [](int, int) {
    errno = ENOLCK;
    return -1;
  };
  terminal.press(shiftAlone);
  terminal.press(changeQuantity);
  terminal.press("\x03x");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitBreak);
  ASSERT_FALSE(terminal.screens.empty());
  EXPECT_EQ(trimmedLine(terminal.screens[0], 1), "          Dedicated inventory program for service parts");
  EXPECT_EQ(readFile("RARE.001.save"), "another run's work");
  const std::string own = keptAsideName();
  ASSERT_NE(own, "");
  EXPECT_EQ(readFile(own), changedExampleFile);
  EXPECT_EQ(outcome.notices, (std::vector<std::string>{"binwise: .: No locks available; the data file is not locked, "
                                                       "so another run of binwise may use it at the same time",
                                                       "binwise: the work of this run is kept in " + own}));
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
}

// One log of what the run did, in order: the file system's flushes and
// renames, and the screens the terminal showed.
std::vector<std::string> events;

// A scripted terminal that logs each screen it shows, and whether the
// rescue file held the table as it stood then.
class LoggingTerminal : public ScriptedTerminal {
 public:
  void show(const ScreenModel& screen) override {
    const bool kept = !fs::exists("RARE.001.save") || readFile("RARE.001.save") == dataFileContent();
    events.push_back(kept ? "show" : "show, the rescue file behind");
    ScriptedTerminal::show(screen);
  }
};

// Each change of a session, in every section: flushed, renamed into place
// and the directory flushed before the next screen is shown, which finds
// the rescue file holding the table.
TEST_F(RunTest, EachChangeIsOnTheDiskBeforeTheNextScreenIsShown) {
  writeFile("RARE.001", exampleFile);
  events.clear();
  fileSystem.fsync = [](int fd) {
    struct stat status {};
    fstat(fd, &status);
    events.push_back(S_ISDIR(status.st_mode) ? "directory flush" : "file flush");
    return realFileSystem().fsync(fd);
  };
  fileSystem.rename = [](const char* from, const char* to) {
    events.push_back(std::string("rename to ") + to);
    return realFileSystem().rename(from, to);
  };
  fileSystem.renameNoReplace = [](const char* from, const char* to) {
    events.push_back(std::string("rename to ") + to);
    return realFileSystem().renameNoReplace(from, to);
  };
  LoggingTerminal logging;
  logging.press(shiftAlone);
  logging.press("2\r1\rA1\rB7\r5\r10\r1.50\rwasher\r\r");  // entered, then sorted
  logging.press("2\rXY-9\r3\r");                           // deleted
  logging.press("3\r1\rAB-1234\r7\r\r");                   // a quantity on hand
  logging.press("2\rA1\r1\rK9\r");                         // a bin
  logging.press("3\rNEW NAME\r42\r\r");                    // the technician's name and number
  logging.press("3\r4\rA1\rA2\ry\r5\r");                   // a part number, back at the main menu
  logging.press("\x03x");
  const int keptBefore = changesKept();

  EXPECT_EQ(runBinwise(logging, printer).status, exitBreak);

  EXPECT_EQ(changesKept() - keptBefore, 8);
  EXPECT_EQ(logging.lineText(1), " MAIN MENU for inventory control program");
  EXPECT_EQ(readFile("RARE.001.save"),
            "\"NEW NAME       \",\"42  \",2,1,\"no                             \",\"no      \"\r\n"
            "\"A2             \",\"K9  \",5,10,\"washer                         \",\"1.50    \"\r\n"
            "\"AB-1234        \",\"A12 \",7,10,\"DRUM UNIT                      \",\"12.50   \"\r\n");
  int renames = 0;
  bool flushedSinceShown = false;
  bool renamedUnflushed = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::string& event = events[i];
    SCOPED_TRACE("event " + std::to_string(i) + ": " + event);
    EXPECT_NE(event, "show, the rescue file behind");
    if (event == "file flush") flushedSinceShown = true;
    if (event == "rename to RARE.001.save") {
      ++renames;
      EXPECT_TRUE(flushedSinceShown) << "the new contents flushed first";
      renamedUnflushed = true;
    }
    if (event == "directory flush") renamedUnflushed = false;
    if (event.starts_with("show")) {
      EXPECT_FALSE(renamedUnflushed) << "the directory flushed before the screen";
      flushedSinceShown = false;
    }
  }
  EXPECT_EQ(renames, 8);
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
    EXPECT_EQ(readFile("RARE.001"), changedExampleFile);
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

// However a run is cut off (break, a signal, the interrupt key, a lost
// terminal), the data file stays as it was and the work of the run is in
// RARE.001.save already: nothing is written at the end, and a run that
// changed nothing leaves nothing. The status is the shell's for the signal,
// a lost terminal a hang-up's.
TEST_F(RunTest, CutOffRunsLeaveTheirWorkInTheRescueFile) {
  struct Case {
    const char* cause;
    Key key;  // the last key, or inputLost: the keyboard went away
    int status;
  };
  const Case cases[] = {
      {"lost input", plainKey(KeyKind::inputLost), 129},
      {"break", plainKey(KeyKind::breakKey), exitBreak},
      {"SIGINT", Key{KeyKind::endingSignal, 0, SIGINT}, 130},
      {"SIGHUP", Key{KeyKind::endingSignal, 0, SIGHUP}, 129},
      {"SIGTERM", Key{KeyKind::endingSignal, 0, SIGTERM}, 143},
      {"SIGQUIT", Key{KeyKind::endingSignal, 0, SIGQUIT}, 131},
      {"SIGUSR1", Key{KeyKind::endingSignal, 0, SIGUSR1}, 138},
  };
  for (const Case& c : cases) {
    for (bool changed : {false, true}) {
      SCOPED_TRACE(std::string(c.cause) + (changed ? " after a change" : " with nothing changed"));
      fs::remove("RARE.001.save");
      writeFile("RARE.001", exampleFile);
      ScriptedTerminal cutOff;
      cutOff.press(shiftAlone);
      if (changed) cutOff.press(changeQuantity);
      if (c.key.kind != KeyKind::inputLost) cutOff.press(c.key);
      cutOff.press("x");  // the key the break's ending waits for
      int written = 0;
      cutOff.atWait = [&](const ScreenModel&) { written = fs::exists("RARE.001.save") ? 1 : 0; };

      RunOutcome outcome = runBinwise(cutOff, printer);

      EXPECT_EQ(outcome.status, c.status);
      EXPECT_EQ(outcome.failureMessage, "");
      EXPECT_EQ(readFile("RARE.001"), exampleFile);
      EXPECT_EQ(fs::exists("RARE.001.save"), changed);
      if (changed) {
        EXPECT_EQ(written, 1) << "on the disk before the cut";
        EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);
        EXPECT_EQ(outcome.notices, std::vector<std::string>{rescueNotice});
      } else {
        EXPECT_TRUE(outcome.notices.empty());
      }
    }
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
