#include "terminal/screen.h"

#include <algorithm>
#include <cstddef>

// Fills every cell with a blank and puts the cursor on line 1, column 1.
void screenClear(ScreenModel& screen) {
  for (auto& line : screen.cells) line.fill(' ');
  screen.row = 1;
  screen.column = 1;
}

// Writes one byte at the cursor, first ending the line when it is full.
void screenWriteChar(ScreenModel& screen, unsigned char byte) {
  if (screen.column > screenColumns) screenLineEnd(screen);
  screen.cells[screen.row - 1][screen.column - 1] = byte;
  ++screen.column;
}

// Moves to column 1 of the next line, scrolling lines 1..24 up on line 24.
void screenLineEnd(ScreenModel& screen) {
  screen.column = 1;
  if (screen.row < textRows) {
    ++screen.row;
    return;
  }
  // Line 25 lies outside the text area and takes no part in the scroll.
  std::move(screen.cells.begin() + 1, screen.cells.begin() + textRows, screen.cells.begin());
  screen.cells[textRows - 1].fill(' ');
  screen.row = textRows;
}

// Prints one item: a line end first if it does not fit the rest of a started
// line, then its bytes, then the ending.
void screenPrintItem(ScreenModel& screen, std::string_view text, Ending ending) {
  const std::size_t room = static_cast<std::size_t>(screenColumns + 1 - screen.column);
  if (screen.column != 1 && text.size() > room) screenLineEnd(screen);
  for (char c : text) screenWriteChar(screen, static_cast<unsigned char>(c));
  switch (ending) {
    case Ending::joined:
      return;
    case Ending::endOfLine:
      screenLineEnd(screen);
      return;
  }
}

// Moves to column n of the line with blanks (n < 1 counts as 1, n > 80 wraps).
void screenTab(ScreenModel& screen, int column) {
  int target = column;
  if (target < 1) target = 1;
  if (target > screenColumns) target = (target - 1) % screenColumns + 1;
  if (screen.column == target) return;
  if (screen.column > target) screenLineEnd(screen);
  while (screen.column < target) screenWriteChar(screen, ' ');
}

// The 80 bytes of line row (1..25).
std::string screenLine(const ScreenModel& screen, int row) {
  if (row < 1 || row > screenRows) return std::string(screenColumns, ' ');
  const auto& line = screen.cells[row - 1];
  return std::string(line.begin(), line.end());
}
