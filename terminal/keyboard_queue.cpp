#include "terminal/keyboard_queue.h"

namespace {

// A key without a character reads as '\0' followed by its PC scan code.
std::string scanCodeText(unsigned char code) { return std::string{'\0', static_cast<char>(code)}; }

}  // namespace

std::optional<Key> takeQueuedKey(KeyboardQueue& queue) {
  if (queue.empty()) return std::nullopt;
  const Key key = queue.front();
  queue.pop_front();
  return key;
}

std::string keyText(Key key) {
  switch (key.kind) {
    case KeyKind::character:
      return std::string(1, static_cast<char>(key.byte));
    case KeyKind::enter:
      return "\r";
    case KeyKind::backspace:
      return "\b";
    case KeyKind::tab:
      return "\t";
    case KeyKind::escape:
      return "\x1b";
    case KeyKind::breakKey:
      return "\x03";
    case KeyKind::del:
      return scanCodeText(0x53);
    case KeyKind::insert:
      return scanCodeText(0x52);
    case KeyKind::left:
      return scanCodeText(0x4B);
    case KeyKind::right:
      return scanCodeText(0x4D);
    case KeyKind::home:
      return scanCodeText(0x47);
    case KeyKind::end:
      return scanCodeText(0x4F);
    case KeyKind::ctrlLeft:
      return scanCodeText(0x73);
    case KeyKind::ctrlRight:
      return scanCodeText(0x74);
    case KeyKind::ctrlEnd:
      return scanCodeText(0x75);
    case KeyKind::up:
      return scanCodeText(0x48);
    case KeyKind::down:
      return scanCodeText(0x50);
    case KeyKind::otherCursor:
      return scanCodeText(0x49);  // Page Up
    case KeyKind::altKey:
      return scanCodeText(0x1E);  // Alt+A: the key does not tell which letter
    case KeyKind::function:
      return scanCodeText(0x3B);  // F1: the key does not tell which one
    case KeyKind::unknownKey:
      return scanCodeText(0x03);  // no character the program can name
    case KeyKind::noCharacter:
    case KeyKind::inputLost:
    case KeyKind::endingSignal:
      return "";
  }
  return "";
}
