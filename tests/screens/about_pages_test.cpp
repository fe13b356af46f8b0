/*
 * Checks the two text pages shown before the main menu, and what the keys pressed there do
 * afterwards. The layout tests press one key for each page and then examine the screens recorded
 * at the two waits. The other tests call the menu after the pages, because the keys that end the
 * pages are not used up: the menu reads them, in the order pressed, as the start of its own entry.
 * The order of the calls therefore matters, and the fixture's fresh state keeps one test's keys
 * out of the next.
 */
#include "screens/about_pages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "screens/main_menu.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

// The screen at every wait for a key is kept, so that a page is still there
// after the next one.
class AboutPagesTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    terminal.keepScreens = true;
  }
};

TEST_F(AboutPagesTest, FirstPageFillsLinesOneToTwentyTwo) {
  terminal.press("x");
  terminal.press("x");
  EXPECT_EQ(aboutPages(), Screen::mainMenu);
  // One recorded screen for each page; the assertion guards the indexing below.
  ASSERT_EQ(terminal.screens.size(), 2u);
  const ScreenModel& page = terminal.screens[0];

  EXPECT_EQ(trimmedLine(page, 18), " This file BINWISE.EXE will place the file RARE.001 in it's");
  EXPECT_EQ(trimmedLine(page, 19), " directory. This file will contain your inventory list - back it up.");
  EXPECT_EQ(trimmedLine(page, 22), "        Read the legal stuff .........press a key");
  for (int row : {10, 11, 17, 21, 23, 24}) EXPECT_EQ(trimmedLine(page, row), "") << row;
  // All 22 lines end with a line end, which puts the cursor on row 23.
  EXPECT_EQ(page.row, 23);  // nothing scrolled
  EXPECT_EQ(page.column, 1);

  // The paragraph: five blanks before its first line, one before the others.
  EXPECT_EQ(trimmedLine(page, 1).find_first_not_of(' '), 5u);
  for (int row = 1; row <= 20; ++row) {
    SCOPED_TRACE(row);
    std::string line = trimmedLine(page, row);
    if (row <= 6) {
      EXPECT_LE(line.size(), 74u);
    }
    if (row >= 2 && row <= 9) {
      EXPECT_EQ(line.find_first_not_of(' '), 1u);
    }
    if ((row >= 1 && row <= 9) || (row >= 12 && row <= 16) || row == 20) {
      EXPECT_NE(line, "");
    }
  }
}

TEST_F(AboutPagesTest, SecondPageHoldsTheTermsOnLinesOneToTwentyOne) {
  terminal.press("x");
  terminal.press("x");
  aboutPages();
  ASSERT_EQ(terminal.screens.size(), 2u);
  const ScreenModel& page = terminal.screens[1];

  EXPECT_EQ(trimmedLine(page, 1), "                           NO WARRANTY");
  EXPECT_EQ(trimmedLine(page, 18), "                     END OF TERMS AND CONDITIONS");
  EXPECT_EQ(trimmedLine(page, 21), "press a key");
  EXPECT_EQ(page.row, 22);
  EXPECT_EQ(page.column, 1);
  for (int row = 2; row <= 17; ++row) {
    SCOPED_TRACE(row);
    std::string line = trimmedLine(page, row);
    // This also rules out an empty line, for which the search gives npos and not 1.
    EXPECT_EQ(line.find_first_not_of(' '), 1u);
    EXPECT_LE(line.size(), 77u);
    // The cast is needed because islower is undefined for negative values, which a plain char may
    // hold.
    for (char c : line) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c)));
  }
}

// The keys that end the pages stay queued for the menu's entry.
TEST_F(AboutPagesTest, KeyAtFirstPageAndEnterAtSecondStartThatChoice) {
  terminal.press("1");
  terminal.press("\r");
  aboutPages();
  // The two keys together read as the entry 1 followed by Enter.
  EXPECT_EQ(mainMenu(), Screen::stockReportSection);  // no wait: both keys were queued
  EXPECT_EQ(consoleLine(17), "             enter number? 1");
}

TEST_F(AboutPagesTest, EnterAtBothPagesRedrawsTheMenuTwiceBeforeItWaits) {
  terminal.press("\r");
  terminal.press("\r");
  aboutPages();
  // Each queued Enter is an empty entry, for which the menu returns itself as the next screen; the
  // third call finds no key left.
  EXPECT_EQ(mainMenu(), Screen::mainMenu);
  EXPECT_EQ(mainMenu(), Screen::mainMenu);
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());
  EXPECT_EQ(terminal.lineText(17), "             enter number?");
}

TEST_F(AboutPagesTest, ShiftAloneAtBothPagesLeavesTheEntryEmpty) {
  terminal.press(plainKey(KeyKind::noCharacter));
  terminal.press(plainKey(KeyKind::noCharacter));
  aboutPages();
  // Such a key is enough to end a page but adds nothing to the entry, and without an Enter the
  // menu goes on waiting.
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());
  EXPECT_EQ(terminal.lineText(17), "             enter number?");
}

}  // namespace
