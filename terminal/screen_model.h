#pragma once
// The 25 x 80 screen model: one byte per cell, the cursor, and the rules for
// printing items, tabs, line ends and scrolling. Line 25 is never written.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/item_ending.h"

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
inline constexpr int textRows = 24;  // lines 1..24 hold all output and scroll

using ScreenLine = std::array<unsigned char, screenColumns>;

// Lines 1 to 25, [line-1][column-1]. A scroll renumbers the lines instead of
// moving their bytes: a long listing scrolls once a line.
struct ScreenCells {
  std::array<ScreenLine, screenRows> held{};  // in no particular order
  std::array<unsigned char, screenRows> lineAt = [] {
    std::array<unsigned char, screenRows> identity{};
    for (int i = 0; i < screenRows; ++i) identity[i] = static_cast<unsigned char>(i);
    return identity;
  }();  // [line-1]: which of held is that line

  ScreenLine& operator[](std::size_t line) { return held[lineAt[line]]; }
  const ScreenLine& operator[](std::size_t line) const { return held[lineAt[line]]; }
  friend bool operator==(const ScreenCells& a, const ScreenCells& b) {
    for (std::size_t line = 0; line < screenRows; ++line) {
      if (a[line] != b[line]) return false;
    }
    return true;
  }
};

struct ScreenModel {
  ScreenCells cells;
  int row = 1;     // 1..24
  int column = 1;  // 1..81; 81 means the line is full
};

// Fills every cell with a blank and puts the cursor on line 1, column 1.
void screenClear(ScreenModel& screen);
// Writes one byte at the cursor, first ending the line when it is full.
void screenWriteChar(ScreenModel& screen, unsigned char byte);
// Writes the bytes at the cursor one after another, as screenWriteChar does.
void screenWriteText(ScreenModel& screen, std::string_view text);
// Moves to column 1 of the next line, scrolling lines 1..24 up on line 24.
void screenLineEnd(ScreenModel& screen);
// Moves lines 2..24 up to 1..23 and blanks line 24; line 25 and the cursor stay.
void screenScrollUp(ScreenModel& screen);
// Prints one item: a line end first if it does not fit the rest of a started
// line, then its bytes, then the ending.
void screenPrintItem(ScreenModel& screen, std::string_view text, Ending ending);
// Moves to column n of the line with blanks (n < 1 counts as 1, n > 80 wraps).
void screenTab(ScreenModel& screen, int column);

// For tests, fuzzing and benchmarks only.

// The 80 bytes of line row (1..25); blanks for a row outside the screen.
std::string screenLine(const ScreenModel& screen, int row);
