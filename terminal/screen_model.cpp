#include "terminal/screen_model.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void screenClear(ScreenModel& screen) {
  for (auto& line : screen.cells) line.fill(' ');
  screen.row = 1;
  screen.column = 1;
}

void screenWriteChar(ScreenModel& screen, unsigned char byte) {
  if (screen.column > screenColumns) screenLineEnd(screen);
  screen.cells[screen.row - 1][screen.column - 1] = byte;
  ++screen.column;
}

void screenWriteText(ScreenModel& screen, std::string_view text) {
  // A line's worth at a time: a long listing is written a byte at a time otherwise.
  while (!text.empty()) {
    if (screen.column > screenColumns) screenLineEnd(screen);
    const std::size_t room = static_cast<std::size_t>(screenColumns + 1 - screen.column);
    const std::size_t count = std::min(room, text.size());
    std::memcpy(&screen.cells[screen.row - 1][screen.column - 1], text.data(), count);
    screen.column += static_cast<int>(count);
    text.remove_prefix(count);
  }
}

void screenLineEnd(ScreenModel& screen) {
  screen.column = 1;
  if (screen.row < textRows) {
    ++screen.row;
    return;
  }
  screenScrollUp(screen);
  screen.row = textRows;
}

void screenScrollUp(ScreenModel& screen) {
  // Line 25 lies outside the text area and takes no part in the scroll.
  std::move(screen.cells.begin() + 1, screen.cells.begin() + textRows, screen.cells.begin());
  screen.cells[textRows - 1].fill(' ');
}

void screenPrintItem(ScreenModel& screen, std::string_view text, Ending ending) {
  const std::size_t room = static_cast<std::size_t>(screenColumns + 1 - screen.column);
  if (screen.column != 1 && text.size() > room) screenLineEnd(screen);
  screenWriteText(screen, text);
  switch (ending) {
    case Ending::joined:
      return;
    case Ending::endOfLine:
      screenLineEnd(screen);
      return;
  }
}

void screenTab(ScreenModel& screen, int column) {
  int target = column;
  if (target < 1) target = 1;
  if (target > screenColumns) target = (target - 1) % screenColumns + 1;
  if (screen.column == target) return;
  if (screen.column > target) screenLineEnd(screen);
  while (screen.column < target) screenWriteChar(screen, ' ');
}

std::string screenLine(const ScreenModel& screen, int row) {
  if (row < 1 || row > screenRows) return std::string(screenColumns, ' ');
  const auto& line = screen.cells[row - 1];
  return std::string(line.begin(), line.end());
}
