#pragma once
// The editing of one entry line over the screen model: the keys of an entry
// change the line, and the screen shows it from where the entry began, running
// on over the next lines and scrolling the text area when it must.

#include <cstddef>
#include <string>

#include "terminal/screen_model.h"
#include "terminal/terminal_device.h"

// An entry line holds at most this many characters.
inline constexpr std::size_t entryLimit = 255;

struct LineEditor {
  std::string text;             // the entry line so far
  std::size_t cursor = 0;       // edit position, 0..text.size()
  bool insertMode = false;      // false: typed characters overwrite
  int startRow = 1;             // where the entry's first character goes; moves
  int startColumn = 1;          // up with the text area when it scrolls (1..81)
  std::size_t drawnLength = 0;  // characters the screen shows for the entry
};

// What a key did to the entry.
enum class EditOutcome {
  editing,   // taken (or ignored); the entry goes on
  bell,      // refused; the bell is to sound
  finished,  // Enter: the entry is complete
  breakKey,  // Ctrl+C: the entry is broken off
};

// An empty entry in overwrite mode that begins at the screen's cursor.
LineEditor startEntry(const ScreenModel& screen);

// Applies one key to the entry and redraws it, leaving the screen's cursor at
// the edit position. Keys that end the run (inputLost, endingSignal) are the
// caller's to handle and change nothing here.
EditOutcome editEntry(LineEditor& editor, ScreenModel& screen, Key key);

// Puts the screen's cursor right after the entry's last character.
void moveToEntryEnd(const LineEditor& editor, ScreenModel& screen);
