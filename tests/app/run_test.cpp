#include "app/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>

#include "store/file_system.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const Key shiftAlone = plainKey(KeyKind::noCharacter);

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

TEST_F(RunTest, QuitOntoAFullDiskEndsWithTheFailureReportAndTheOldFileWhole) {
  writeFile("RARE.001", exampleFile);
  fileSystem.fsync = [](int) {
    errno = ENOSPC;
    return -1;
  };
  terminal.press(shiftAlone);
  terminal.press("6\r");
  terminal.press("x");

  RunOutcome outcome = run();

  EXPECT_EQ(outcome.status, exitFailure);
  EXPECT_EQ(outcome.failureMessage, "Disk full");
  EXPECT_EQ(outcome.failureFile, "RARE.001");
  EXPECT_EQ(terminal.screenText(),
            "\n"
            "Disk full\n"
            "\n"
            "Hit any key to return to system\n");
  EXPECT_TRUE(terminal.script.empty());
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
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

// A cut-off run keeps the work in RARE.001.save; the interrupt key abandons it.
TEST_F(RunTest, CutOffRunsKeepTheTableBesideTheDataFile) {
  struct Case {
    const char* cause;
    int signal;  // 0: the keyboard went away
    bool rescued;
  };
  const Case cases[] = {
      {"lost input", 0, true},
      {"SIGHUP", SIGHUP, true},
      {"SIGTERM", SIGTERM, true},
      {"SIGINT", SIGINT, false},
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

    EXPECT_EQ(outcome.status, exitBreak);
    EXPECT_EQ(outcome.failureMessage, "");
    EXPECT_EQ(readFile("RARE.001"), exampleFile);
    EXPECT_EQ(fs::exists("RARE.001.save"), c.rescued);
    if (c.rescued) {
      EXPECT_EQ(readFile("RARE.001.save"), exampleFile);
    }
    EXPECT_EQ(cutOff.screens.size(), 2u);  // no wait after the cut
  }
}

TEST_F(RunTest, FirstRunCutOffKeepsTheNameInTheRescueFileOnly) {
  terminal.press("A TECHNICIAN\r17\r");
  EXPECT_EQ(run().status, exitBreak);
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

}  // namespace
