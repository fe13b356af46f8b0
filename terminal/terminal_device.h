#pragma once
// The one device seam of the console. Its implementations: NcursesTerminal
// (terminal/device/ncurses_terminal.h), the user's terminal, and
// ScriptedTerminal (tests/support/scripted_terminal.h), keys from a script
// for tests. Everything else of terminal/ is rules, testable without either.

#include <optional>

struct ScreenModel;

enum class KeyKind {
  character,  // a character key; byte holds its code page 437 byte (32..255)
  enter,
  backspace,
  del,
  insert,
  left,
  right,
  home,
  end,
  ctrlLeft,
  ctrlRight,
  ctrlEnd,
  escape,
  tab,
  up,
  down,
  otherCursor,   // Page Up, Page Down and other cursor keys: bell at an entry
  altKey,        // Alt with any key (a letter or another): bell at an entry
  function,      // F1 to F12: ignored at an entry
  unknownKey,    // a Ctrl letter the entry does not know, an untypeable character,
                 // or a sequence no terminal description names: bell
  breakKey,      // Ctrl+C
  noCharacter,   // a key that gives no character (Shift alone): ends a pause, queues nothing
  inputLost,     // the keyboard went away; never queued
  endingSignal,  // an ending signal arrived; signal holds which; never queued
};

struct Key {
  KeyKind kind = KeyKind::character;
  unsigned char byte = 0;  // for KeyKind::character
  int signal = 0;          // for KeyKind::endingSignal
};

inline Key characterKey(unsigned char byte) { return Key{KeyKind::character, byte, 0}; }
inline Key plainKey(KeyKind kind) { return Key{kind, 0, 0}; }

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;
  // Makes the screen model visible, cursor included; called before every wait.
  virtual void show(const ScreenModel& screen) = 0;
  // One beep; nothing on the screen.
  virtual void bell() = 0;
  // A key already typed and not yet read, if any; never waits.
  virtual std::optional<Key> takeTypedKey() = 0;
  // Waits for the next key press. Returns inputLost or endingSignal when the
  // run has to end instead.
  virtual Key waitForKey() = 0;
  // The short wait of the failure report before typed keys are thrown away.
  virtual void briefDelay() = 0;
};
