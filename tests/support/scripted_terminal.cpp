/*
 * Plays keyboard and display for tests with two key queues and a copy of the last screen shown.
 * takeTypedKey draws on typed alone and waitForKey on script alone, so a test decides which keys
 * arrive without a wait. The text forms of press and typeAhead pass byte by byte through
 * scriptKey.
 */
#include "tests/support/scripted_terminal.h"

std::string trimmedLine(const ScreenModel& screen, int row) {
  std::string line = screenLine(screen, row);
  // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

Key scriptKey(unsigned char byte) {
  switch (byte) {
    case '\r':
    case '\n':
      return plainKey(KeyKind::enter);
    case '\b':
      return plainKey(KeyKind::backspace);
    case '\t':
      return plainKey(KeyKind::tab);
    case 0x1b:
      return plainKey(KeyKind::escape);
    case 0x03:
      return plainKey(KeyKind::breakKey);
    default:
      return characterKey(byte);
  }
}

ScriptedTerminal::ScriptedTerminal() { screenClear(shown); }

void ScriptedTerminal::press(std::string_view text) {
  for (char c : text) script.push_back(scriptKey(static_cast<unsigned char>(c)));
}

void ScriptedTerminal::press(Key key) { script.push_back(key); }

void ScriptedTerminal::typeAhead(std::string_view text) {
  for (char c : text) typed.push_back(scriptKey(static_cast<unsigned char>(c)));
}

void ScriptedTerminal::typeAhead(Key key) { typed.push_back(key); }

std::string ScriptedTerminal::lineText(int row) const { return trimmedLine(shown, row); }

std::string ScriptedTerminal::screenText() const { return screenTextOf(shown); }

std::string screenTextOf(const ScreenModel& screen) {
  std::string text;
  std::size_t kept = 0;
  for (int row = 1; row <= screenRows; ++row) {
    const std::string line = trimmedLine(screen, row);
    text += line;
    text += '\n';
    // kept is the end of the last non-empty line, newline included: lines "a", "", "b" and 22
    // empty ones give "a\n\nb\n", a blank screen an empty text.
    if (!line.empty()) kept = text.size();
  }
  text.resize(kept);
  return text;
}

void ScriptedTerminal::show(const ScreenModel& screen) {
  shown = screen;
  ++shows;
}

void ScriptedTerminal::bell() { ++bells; }

std::optional<Key> ScriptedTerminal::takeTypedKey() {
  if (typed.empty()) return std::nullopt;
  const Key key = typed.front();
  typed.pop_front();
  return key;
}

const ScreenModel* ScriptedTerminal::findLine(int row, std::string_view text) const {
  for (const ScreenModel& screen : screens) {
    if (trimmedLine(screen, row) == text) return &screen;
  }
  return nullptr;
}

Key ScriptedTerminal::waitForKey() {
  // Both hooks run before the script is checked, so a wait that finds no key is recorded too, and
  // atWait may still press the key that this wait returns.
  if (keepScreens) screens.push_back(shown);
  if (atWait) atWait(shown);
  if (script.empty()) return plainKey(KeyKind::inputLost);
  const Key key = script.front();
  script.pop_front();
  return key;
}

void ScriptedTerminal::briefDelay() { ++delays; }
