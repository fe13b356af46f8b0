#include "terminal/line_editor.h"

#include <algorithm>

namespace {

// The cell index (0-based, line by line from line 1) of the entry's character i.
long cellIndex(const LineEditor& editor, std::size_t i) {
  return static_cast<long>(editor.startRow - 1) * screenColumns + (editor.startColumn - 1) + static_cast<long>(i);
}

int rowOfCell(long cell) { return static_cast<int>(cell / screenColumns) + 1; }
int columnOfCell(long cell) { return static_cast<int>(cell % screenColumns) + 1; }

// Scrolls lines 1..24 up by one; the entry's start and the cursor move up
// with them.
void scrollTextArea(LineEditor& editor, ScreenModel& screen) {
  screenScrollUp(screen);
  screen.row = std::max(screen.row - 1, 1);
  --editor.startRow;
}

// Puts the screen's cursor on the entry's position i. Right after a character
// in column 80, with nothing under the cursor, the line counts as full
// (column 81), so that a full last line needs no scroll.
void placeCursor(const LineEditor& editor, ScreenModel& screen, std::size_t i) {
  const long cell = cellIndex(editor, i);
  const bool atLineStart = columnOfCell(cell) == 1;
  const bool afterFullLine = i > 0 || editor.startColumn > screenColumns;
  if (atLineStart && i >= editor.text.size() && afterFullLine) {
    screen.row = std::max(rowOfCell(cell) - 1, 1);
    screen.column = screenColumns + 1;
    return;
  }
  screen.row = std::clamp(rowOfCell(cell), 1, textRows);
  screen.column = columnOfCell(cell);
}

// Shows the entry: its characters from the start, blanks where characters
// were removed, then the cursor at the edit position.
void redraw(LineEditor& editor, ScreenModel& screen) {
  if (!editor.text.empty()) {
    while (rowOfCell(cellIndex(editor, editor.text.size() - 1)) > textRows) scrollTextArea(editor, screen);
  }
  const std::size_t covered = std::max(editor.drawnLength, editor.text.size());
  for (std::size_t i = 0; i < covered; ++i) {
    const long cell = cellIndex(editor, i);
    const int row = rowOfCell(cell);
    if (row < 1 || row > textRows) continue;
    const char shown = i < editor.text.size() ? editor.text[i] : ' ';
    screen.cells[row - 1][columnOfCell(cell) - 1] = static_cast<unsigned char>(shown);
  }
  editor.drawnLength = editor.text.size();
  placeCursor(editor, screen, editor.cursor);
}

// Letters and digits make words: every letter of code page 437 counts, the
// accented and the Greek ones included, so that 10µF or 4k7Ω is one word.
bool isWordCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 0x80 && byte <= 0x9A) || byte == 0x9F || (byte >= 0xA0 && byte <= 0xA7) ||
         (byte >= 0xE0 && byte <= 0xEB) || byte == 0xED || byte == 0xEE || byte == 0xFC;
}

// A character typed at the cursor; refused when the line would grow past its limit.
EditOutcome typeCharacter(LineEditor& editor, char c) {
  const bool grows = editor.insertMode || editor.cursor >= editor.text.size();
  if (grows && editor.text.size() >= entryLimit) return EditOutcome::bell;
  if (editor.insertMode) {
    editor.text.insert(editor.cursor, 1, c);
  } else if (editor.cursor < editor.text.size()) {
    editor.text[editor.cursor] = c;
  } else {
    editor.text.push_back(c);
  }
  ++editor.cursor;
  return EditOutcome::editing;
}

// Blanks up to the next multiple of 8 characters, each taken like a typed blank.
EditOutcome typeTab(LineEditor& editor) {
  const std::size_t blanks = 8 - editor.cursor % 8;
  for (std::size_t n = 0; n < blanks; ++n) {
    if (typeCharacter(editor, ' ') == EditOutcome::bell) return EditOutcome::bell;
  }
  return EditOutcome::editing;
}

std::size_t previousWordStart(const std::string& text, std::size_t cursor) {
  std::size_t i = cursor;
  while (i > 0 && !isWordCharacter(text[i - 1])) --i;
  while (i > 0 && isWordCharacter(text[i - 1])) --i;
  return i;
}

std::size_t nextWordStart(const std::string& text, std::size_t cursor) {
  std::size_t i = cursor;
  while (i < text.size() && isWordCharacter(text[i])) ++i;
  while (i < text.size() && !isWordCharacter(text[i])) ++i;
  return i;
}

// Applies the key to the line alone; the screen follows in redraw().
EditOutcome applyKey(LineEditor& editor, Key key) {
  std::string& text = editor.text;
  switch (key.kind) {
    case KeyKind::character:
      if (key.byte < 32) return EditOutcome::bell;
      return typeCharacter(editor, static_cast<char>(key.byte));
    case KeyKind::enter:
      return EditOutcome::finished;
    case KeyKind::backspace:
      if (editor.cursor > 0) {
        --editor.cursor;
        text.erase(editor.cursor, 1);
      } else if (!text.empty()) {
        text.erase(0, 1);
      }
      return EditOutcome::editing;
    case KeyKind::del:
      if (editor.cursor < text.size()) text.erase(editor.cursor, 1);
      return EditOutcome::editing;
    case KeyKind::insert:
      editor.insertMode = !editor.insertMode;
      return EditOutcome::editing;
    case KeyKind::left:
      editor.insertMode = false;
      if (editor.cursor > 0) --editor.cursor;
      return EditOutcome::editing;
    case KeyKind::right:
      editor.insertMode = false;
      if (editor.cursor < text.size()) {
        ++editor.cursor;
        return EditOutcome::editing;
      }
      return typeCharacter(editor, ' ');
    case KeyKind::home:
      editor.insertMode = false;
      editor.cursor = 0;
      return EditOutcome::editing;
    case KeyKind::end:
      editor.insertMode = false;
      editor.cursor = text.size();
      return EditOutcome::editing;
    case KeyKind::ctrlLeft:
      editor.insertMode = false;
      editor.cursor = previousWordStart(text, editor.cursor);
      return EditOutcome::editing;
    case KeyKind::ctrlRight:
      editor.insertMode = false;
      editor.cursor = nextWordStart(text, editor.cursor);
      return EditOutcome::editing;
    case KeyKind::ctrlEnd:
      editor.insertMode = false;
      text.erase(editor.cursor);
      return EditOutcome::editing;
    case KeyKind::escape:
      editor.insertMode = false;
      text.clear();
      editor.cursor = 0;
      return EditOutcome::editing;
    case KeyKind::tab:
      return typeTab(editor);
    case KeyKind::up:
    case KeyKind::down:
    case KeyKind::otherCursor:
    case KeyKind::altKey:
    case KeyKind::unknownKey:
      return EditOutcome::bell;
    case KeyKind::breakKey:
      return EditOutcome::breakKey;
    case KeyKind::function:
    case KeyKind::noCharacter:
    case KeyKind::inputLost:
    case KeyKind::endingSignal:
      return EditOutcome::editing;
  }
  return EditOutcome::editing;
}

}  // namespace

LineEditor startEntry(const ScreenModel& screen) {
  LineEditor editor;
  editor.startRow = screen.row;
  editor.startColumn = screen.column;
  return editor;
}

EditOutcome editEntry(LineEditor& editor, ScreenModel& screen, Key key) {
  const EditOutcome outcome = applyKey(editor, key);
  redraw(editor, screen);
  return outcome;
}

void moveToEntryEnd(const LineEditor& editor, ScreenModel& screen) { placeCursor(editor, screen, editor.text.size()); }
