#include "terminal/screen_model.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixtures.h"

namespace {

ScreenModel clearedScreen() {
  ScreenModel screen;
  screenClear(screen);
  return screen;
}

// Puts the cursor at (row, column) as if that much had been printed.
ScreenModel screenAt(int row, int column) {
  ScreenModel screen = clearedScreen();
  // Only the cursor moves; the cells to its left stay blank. Column 81 may be given to start from
  // a full line.
  screen.row = row;
  screen.column = column;
  return screen;
}

TEST(ScreenClear, BlanksEveryCellAndHomesTheCursor) {
  ScreenModel screen;
  screen.cells[24][79] = 'x';
  screen.cells[0][0] = 'y';
  screen.row = 12;
  screen.column = 81;
  screenClear(screen);
  for (int row = 1; row <= screenRows; ++row) EXPECT_EQ(screenLine(screen, row), std::string(80, ' '));
  EXPECT_EQ(screen.row, 1);
  EXPECT_EQ(screen.column, 1);
}

TEST(ScreenWriteChar, FillsColumn80ThenWrapsOnTheNextCharacter) {
  ScreenModel screen = screenAt(3, 80);
  screenWriteChar(screen, 'a');
  EXPECT_EQ(screen.row, 3);
  EXPECT_EQ(screen.column, 81);
  EXPECT_EQ(screen.cells[2][79], 'a');
  screenWriteChar(screen, 'b');
  EXPECT_EQ(screen.row, 4);
  EXPECT_EQ(screen.column, 2);
  EXPECT_EQ(screen.cells[3][0], 'b');
}

TEST(ScreenLineEnd, AfterAFullLineLeavesNoEmptyLine) {
  ScreenModel screen = clearedScreen();
  screenPrintItem(screen, std::string(80, 'x'), Ending::endOfLine);
  screenPrintItem(screen, "next", Ending::endOfLine);
  EXPECT_EQ(trimmedLine(screen, 1), std::string(80, 'x'));
  EXPECT_EQ(trimmedLine(screen, 2), "next");
  EXPECT_EQ(screen.row, 3);
  EXPECT_EQ(screen.column, 1);
}

TEST(ScreenLineEnd, OnLine24ScrollsTheTextAreaAndLeavesLine25Alone) {
  ScreenModel screen = clearedScreen();
  for (int n = 1; n <= 24; ++n) screenPrintItem(screen, "line " + std::to_string(n), Ending::endOfLine);
  EXPECT_EQ(trimmedLine(screen, 1), "line 2");
  EXPECT_EQ(trimmedLine(screen, 23), "line 24");
  EXPECT_EQ(trimmedLine(screen, 24), "");
  EXPECT_EQ(trimmedLine(screen, 25), "");
  EXPECT_EQ(screen.row, 24);
  EXPECT_EQ(screen.column, 1);

  // A full line 24 ended scrolls once, not twice.
  screenPrintItem(screen, std::string(80, 'z'), Ending::endOfLine);
  EXPECT_EQ(trimmedLine(screen, 23), std::string(80, 'z'));
  EXPECT_EQ(trimmedLine(screen, 22), "line 24");
  EXPECT_EQ(trimmedLine(screen, 24), "");
}

TEST(ScreenLineEnd, TextRunningOffLine24ScrollsWhileWriting) {
  ScreenModel screen = screenAt(24, 1);
  // The text starts in column 1, so the fit rule does not move it. The 81st character scrolls the
  // full line up to 23, and the remaining five leave the cursor in column 6.
  screenPrintItem(screen, std::string(85, 'q'), Ending::joined);
  EXPECT_EQ(trimmedLine(screen, 23), std::string(80, 'q'));
  EXPECT_EQ(trimmedLine(screen, 24), "qqqqq");
  EXPECT_EQ(screen.column, 6);
  EXPECT_EQ(trimmedLine(screen, 25), "");
}

// Text written at once lands where writing its bytes one by one puts them,
// across line ends and the scroll on line 24.
TEST(ScreenWriteText, WritesAsByteAfterByte) {
  struct Case {
    int row, column;
    int length;
  } cases[] = {
      {1, 1, 80},  {1, 1, 81},  {1, 80, 1},  {1, 80, 2},  {1, 81, 1},   {3, 41, 200}, {24, 1, 80},
      {24, 1, 81}, {24, 79, 3}, {24, 81, 0}, {24, 81, 5}, {20, 7, 500}, {1, 1, 0},
  };
  for (const Case& c : cases) {
    std::string text;
    // The characters repeat after 90, not 80, so neighbouring lines of the text differ and a line
    // put in the wrong row shows.
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('!' + i % 90);
    ScreenModel atOnce = screenAt(c.row, c.column);
    // Each row gets a letter of its own, b to z, so that cells wrongly overwritten or rows wrongly
    // moved can be told apart. The second screen is copied after this, so both start out equal.
    for (int r = 1; r <= screenRows; ++r) atOnce.cells[r - 1].fill(static_cast<unsigned char>('a' + r));
    ScreenModel byteByByte = atOnce;
    screenWriteText(atOnce, text);
    for (char b : text) screenWriteChar(byteByByte, static_cast<unsigned char>(b));
    const std::string where =
        "from " + std::to_string(c.row) + "," + std::to_string(c.column) + ", " + std::to_string(c.length) + " bytes";
    EXPECT_EQ(atOnce.cells, byteByByte.cells) << where;
    EXPECT_EQ(atOnce.row, byteByByte.row) << where;
    EXPECT_EQ(atOnce.column, byteByByte.column) << where;
  }
}

TEST(ScreenScrollUp, MovesTheTextAreaAndLeavesTheCursorAndLine25) {
  ScreenModel screen = clearedScreen();
  for (int n = 1; n <= textRows; ++n) {
    screen.row = n;
    screen.column = 1;
    screenPrintItem(screen, "line " + std::to_string(n), Ending::joined);
  }
  screen.cells[24].fill('#');
  screen.row = 7;
  screen.column = 33;
  screenScrollUp(screen);
  EXPECT_EQ(trimmedLine(screen, 1), "line 2");
  EXPECT_EQ(trimmedLine(screen, 23), "line 24");
  EXPECT_EQ(trimmedLine(screen, 24), "");
  EXPECT_EQ(trimmedLine(screen, 25), std::string(80, '#'));
  EXPECT_EQ(screen.row, 7);
  EXPECT_EQ(screen.column, 33);
}

// The fit rule: an item that does not fit the rest of a started line begins a new one.
TEST(ScreenPrintItem, FitRule) {
  struct Case {
    int column;
    int length;
    int startRow;  // where the item's first character lands
    int startColumn;
  } cases[] = {
      {50, 40, 2, 1},   // 31 columns left: moves on
      {1, 40, 1, 1},    // column 1: starts there
      {41, 40, 1, 41},  // exactly fits columns 41..80
      {42, 40, 2, 1},   // one short
      {1, 100, 1, 1},   // longer than a line from column 1: never moved
      {81, 1, 2, 1},    // a full line has no room
      {80, 1, 1, 80},
  };
  for (const Case& c : cases) {
    ScreenModel screen = screenAt(1, c.column);
    screenPrintItem(screen, std::string(c.length, '#'), Ending::joined);
    EXPECT_EQ(screen.cells[c.startRow - 1][c.startColumn - 1], '#') << "column " << c.column << " length " << c.length;
    // The cell before the item must be blank; otherwise the # found above could belong to an item
    // that began too early.
    if (c.startColumn > 1) {
      EXPECT_EQ(screen.cells[c.startRow - 1][c.startColumn - 2], ' ') << "column " << c.column;
    }
    // An item that moved on must leave none of its characters on the line it left.
    if (c.startRow == 2) {
      EXPECT_EQ(trimmedLine(screen, 1), "") << "column " << c.column;
    }
  }
}

TEST(ScreenPrintItem, EmptyTextWithLineEndPrintsAnEmptyLine) {
  ScreenModel screen = clearedScreen();
  screenPrintItem(screen, "a", Ending::endOfLine);
  screenPrintItem(screen, "", Ending::endOfLine);
  screenPrintItem(screen, "b", Ending::endOfLine);
  EXPECT_EQ(trimmedLine(screen, 1), "a");
  EXPECT_EQ(trimmedLine(screen, 2), "");
  EXPECT_EQ(trimmedLine(screen, 3), "b");
}

TEST(ScreenPrintItem, JoinedItemsContinueOnTheLine) {
  ScreenModel screen = clearedScreen();
  screenPrintItem(screen, "Items: ", Ending::joined);
  screenPrintItem(screen, " 5 ", Ending::joined);
  EXPECT_EQ(trimmedLine(screen, 1), "Items:  5");
  // The items take 7 + 3 = 10 columns. The trimmed line drops the number's trailing blank, so only
  // the cursor shows that it was written.
  EXPECT_EQ(screen.column, 11);
}

TEST(ScreenTab, MovesToTheTargetColumn) {
  struct Case {
    int fromColumn;
    int tab;
    int row;            // line of the cursor afterwards (started on line 1)
    int column;         // column afterwards
    std::string line1;  // line 1 afterwards, trailing blanks dropped
  } cases[] = {
      {16, 16, 1, 16, "xxxxxxxxxxxxxxx"},      // already there: nothing written
      {20, 16, 2, 16, "xxxxxxxxxxxxxxxxxxx"},  // past it: next line
      {5, 16, 1, 16, "xxxx"},
      {5, 0, 2, 1, "xxxx"},  // below 1 counts as 1
      {1, -7, 1, 1, ""},
      {5, 85, 1, 5, "xxxx"},                  // 85 wraps to 5
      {5, 160, 1, 80, "xxxx"},                // 160 wraps to 80
      {5, 161, 2, 1, "xxxx"},                 // 161 wraps to 1
      {81, 80, 2, 80, std::string(80, 'x')},  // a full line is past every column
      {81, 1, 2, 1, std::string(80, 'x')},
  };
  for (const Case& c : cases) {
    ScreenModel screen = clearedScreen();
    // Writing one character fewer than the column number puts the cursor in that column; for 81
    // this fills the line and leaves the wrap to come.
    for (int i = 1; i < c.fromColumn; ++i) screenWriteChar(screen, 'x');
    screenTab(screen, c.tab);
    EXPECT_EQ(screen.row, c.row) << "from " << c.fromColumn << " tab " << c.tab;
    EXPECT_EQ(screen.column, c.column) << "from " << c.fromColumn << " tab " << c.tab;
    EXPECT_EQ(trimmedLine(screen, 1), c.line1) << "from " << c.fromColumn << " tab " << c.tab;
  }
}

TEST(ScreenTab, WritesBlanksOverWhatWasThere) {
  ScreenModel screen = clearedScreen();
  screenPrintItem(screen, "abcdefghij", Ending::endOfLine);
  // Going back to the start by hand leaves the first text in place, so the tab from column 2 to 6
  // has b to e to blank. The y then replaces f, and ghij stays.
  screen.row = 1;
  screen.column = 1;
  screenPrintItem(screen, "x", Ending::joined);
  screenTab(screen, 6);
  screenPrintItem(screen, "y", Ending::joined);
  EXPECT_EQ(trimmedLine(screen, 1), "x    yghij");
}

TEST(ScreenTab, ColumnPastTheCursorEndsTheLineAndPadsTheNext) {
  ScreenModel screen = screenAt(5, 20);
  screenTab(screen, 16);
  EXPECT_EQ(screen.row, 6);
  EXPECT_EQ(screen.column, 16);
  screenPrintItem(screen, "v", Ending::joined);
  EXPECT_EQ(trimmedLine(screen, 6), std::string(15, ' ') + "v");
}

}  // namespace
