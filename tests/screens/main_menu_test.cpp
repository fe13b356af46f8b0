/*
 * Runs mainMenu() against a terminal that plays back scripted keys, then compares the text on the
 * screen, the Screen returned and the program state left behind. A test sets the program fields
 * the menu shows, queues keys with terminal.press and makes the call. Without Enter in the script
 * the entry never finishes, so EXPECT_RUNS_OUT_OF_KEYS ends the call and the finished drawing can
 * be read. With Enter, the returned screen can be checked as well.
 */
#include "screens/main_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "store/inventory_table.h"
#include "terminal/console.h"
#include "tests/support/fixtures.h"

namespace {

using MainMenuTest = AtRunStart;

// The three blanks that pad the name stay on the line and one more comes before Number, hence four
// in the expected text.
TEST_F(MainMenuTest, ShowsTheChoicesAndBothCounts) {
  program.techName = "A TECHNICIAN   ";
  program.techNumber = "17  ";
  program.previousCount = 10;
  program.itemCount = 12;
  terminal.press("9");

  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());

  EXPECT_EQ(terminal.screenText(),
            " MAIN MENU for inventory control program\n"
            " This is private information for A TECHNICIAN    Number 17\n"
            "\n"
            " Would you like to...\n"
            "\n"
            "\n"
            " Display or print a stock report.................................1\n"
            " Enter or delete items from stock................................2\n"
            " Update quantities or levels.....................................3\n"
            " Print a RESTOCKING report.......................................4\n"
            " About Binwise...................................................5\n"
            " QUIT NOW........................................................6\n"
            "\n"
            " previous inventory count was  10\n"
            " now have  12  items on hand\n"
            "\n"
            "             enter number? 9\n");
  // Rows 7 to 12 hold the six choices; equal lengths keep their digits in one column.
  for (int row = 7; row <= 12; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(terminal.lineText(row).size(), 66u);
  }
}

TEST_F(MainMenuTest, CountsAfterAFirstRunAreBothZero) {
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());
  EXPECT_EQ(terminal.lineText(14), " previous inventory count was  0");
  EXPECT_EQ(terminal.lineText(15), " now have  0  items on hand");
}

TEST_F(MainMenuTest, MarksTheRunForSavingBeforeTheChoiceIsRead) {
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());  // the run is cut off at the entry
  EXPECT_EQ(program.modeFlag, "save");
}

// Choices are single-precision numbers compared exactly with 1 to 6.
TEST(MainMenuDispatch, ExactWholeNumbersChooseEverythingElseRedraws) {
  struct Case {
    const char* typed;
    Screen next;
  };
  // Single-precision numbers just above 1 are about 0.00000012 apart, so 1.00000001 rounds to 1,
  // while 1.0000001 is nearer to the next number up and matches no choice.
  const Case cases[] = {
      {"1\r", Screen::stockReportSection},
      {"2\r", Screen::enterDeleteSection},
      {"3\r", Screen::updateSection},
      {"4\r", Screen::restockingSection},
      {"5\r", Screen::aboutPages},
      {"6\r", Screen::startSection},
      {"1.0\r", Screen::stockReportSection},
      {" 1\r", Screen::stockReportSection},
      {"+1\r", Screen::stockReportSection},
      {"1e0\r", Screen::stockReportSection},
      {"6.000\r", Screen::startSection},
      {"1.00000001\r", Screen::stockReportSection},  // is 1 once single precision
      {"1.0000001\r", Screen::mainMenu},
      {"1 0\r", Screen::mainMenu},  // read as 10
      {"0\r", Screen::mainMenu},
      {"7\r", Screen::mainMenu},
      {"-1\r", Screen::mainMenu},
      {"2.5\r", Screen::mainMenu},
      {"1.5\r", Screen::mainMenu},
      {"\r", Screen::mainMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // This test has no fixture, so each case resets the state and installs its own terminal before
    // anything is drawn.
    resetProgramState();
    ScriptedTerminal terminal;
    useTerminal(terminal);
    setUpScreen();
    terminal.press(c.typed);
    EXPECT_EQ(mainMenu(), c.next);
    // An empty script shows that the entry took every key, Enter included.
    EXPECT_TRUE(terminal.script.empty());
  }
}

TEST_F(MainMenuTest, EntryThatIsNoNumberIsAskedAgainBelowTheMenu) {
  // Unlike 7, which returns Screen::mainMenu for a redraw, abc is refused within the same call:
  // the heading stays in row 1 and a second prompt appears in row 20.
  terminal.press("abc\r3\r");
  EXPECT_EQ(mainMenu(), Screen::updateSection);
  EXPECT_EQ(terminal.lineText(1), " MAIN MENU for inventory control program");
  EXPECT_EQ(terminal.lineText(17), "             enter number? abc");
  EXPECT_EQ(terminal.lineText(18), "");
  EXPECT_EQ(terminal.lineText(19), "Redo from start");
  EXPECT_EQ(terminal.lineText(20), "             enter number? 3");
}

TEST_F(MainMenuTest, NameTooLongForTheLineStartsOnItsOwnLine) {
  // The words before the name take 33 columns, so 47 letters fill the 80-column row exactly and
  // Number moves down; 48 would need 81, so the whole name moves instead.
  program.techName = std::string(47, 'N');
  program.techNumber = "17";
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());
  EXPECT_EQ(terminal.lineText(2), " This is private information for " + std::string(47, 'N'));
  EXPECT_EQ(terminal.lineText(3), " Number 17");

  program.techName = std::string(48, 'N');
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());
  EXPECT_EQ(terminal.lineText(2), " This is private information for");
  EXPECT_EQ(terminal.lineText(3), std::string(48, 'N') + " Number 17");
}

}  // namespace
