#include "terminal/screen_model.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// The order in lineAt is left as it stands, since with every line blank any order gives the same
// page.
void screenClear(ScreenModel& screen) {
  for (ScreenLine& line : screen.cells.held) line.fill(' ');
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
  auto& lineAt = screen.cells.lineAt;
  std::rotate(lineAt.begin(), lineAt.begin() + 1, lineAt.begin() + textRows);
  screen.cells[textRows - 1].fill(' ');
}

void screenPrintItem(ScreenModel& screen, std::string_view text, Ending ending) {
  const std::size_t room = static_cast<std::size_t>(screenColumns + 1 - screen.column);
  // An 80-byte item at column 1 fits and leaves column at 81, so endOfLine adds one line end, not
  // two.
  if (text.size() <= room) {
    // Most items: the rest of the line holds it.
    std::memcpy(screen.cells[screen.row - 1].data() + screen.column - 1, text.data(), text.size());
    screen.column += static_cast<int>(text.size());
  } else {
    // At column 1 a new line would give no more room, so the item starts here and is split every
    // 80 bytes.
    if (screen.column != 1) screenLineEnd(screen);
    screenWriteText(screen, text);
  }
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
  // 81 wraps to 1, 160 to 80.
  if (target > screenColumns) target = (target - 1) % screenColumns + 1;
  if (screen.column == target) return;
  if (screen.column > target) screenLineEnd(screen);
  // Blanks up to the target, which lies on this line.
  std::memset(screen.cells[screen.row - 1].data() + screen.column - 1, ' ',
              static_cast<std::size_t>(target - screen.column));
  screen.column = target;
}

std::string screenLine(const ScreenModel& screen, int row) {
  if (row < 1 || row > screenRows) return std::string(screenColumns, ' ');
  const auto& line = screen.cells[row - 1];
  return std::string(line.begin(), line.end());
}
