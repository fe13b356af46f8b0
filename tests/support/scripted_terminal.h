#pragma once
// A terminal for tests: keys come from a script, and what the console shows
// is kept for inspection.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/screen_model.h"
#include "terminal/terminal_device.h"

class ScriptedTerminal : public TerminalDevice {
 public:
  // Starts with a blank screen as the one last shown, and no keys.
  ScriptedTerminal();

  // Keys pressed one by one, each answering the next wait for a key. In text,
  // '\r' and '\n' are Enter, '\b' Backspace, '\t' Tab, '\x1b' Esc, '\x03'
  // Ctrl+C; every other byte is that character key.
  void press(std::string_view text);
  void press(Key key);
  // Keys typed ahead: already waiting, taken before the next wait begins.
  void typeAhead(std::string_view text);
  void typeAhead(Key key);

  // When the script is used up, waits answer inputLost (the keyboard is gone).
  std::deque<Key> script;
  std::deque<Key> typed;

  int bells = 0;
  int shows = 0;      // calls of show()
  int delays = 0;     // calls of briefDelay()
  ScreenModel shown;  // the screen as last shown

  // When set, the screen shown at every wait for a key is kept in screens,
  // so that a test can look at screens that later ones replaced.
  bool keepScreens = false;
  std::vector<ScreenModel> screens;
  // The first kept screen whose line row reads text (trailing blanks aside), or null.
  const ScreenModel* findLine(int row, std::string_view text) const;
  // Whether some kept screen had text as its line row.
  bool showedLine(int row, std::string_view text) const { return findLine(row, text) != nullptr; }
  // When set, called at every wait for a key with the screen shown, before
  // the key is taken: a test changes the world while the program waits.
  std::function<void(const ScreenModel&)> atWait;

  // The console's screen as last shown: line row (1..25) without trailing blanks.
  std::string lineText(int row) const;
  // All 25 lines without trailing blanks, each followed by '\n', trailing
  // empty lines dropped.
  std::string screenText() const;

  // Keeps a copy of the screen as the user would see it now.
  void show(const ScreenModel& screen) override;
  void bell() override;
  // The first key typed ahead, if any.
  std::optional<Key> takeTypedKey() override;
  // The next scripted key; once the script is used up, the keyboard is gone.
  Key waitForKey() override;
  void briefDelay() override;
};

// Line row (1..25) of a screen without its trailing blanks.
std::string trimmedLine(const ScreenModel& screen, int row);
// All 25 lines of a screen as ScriptedTerminal::screenText() gives them.
std::string screenTextOf(const ScreenModel& screen);

// Translates one byte of a script text into its key, by the rules of press().
Key scriptKey(unsigned char byte);
