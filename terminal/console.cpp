#include "terminal/console.h"

#include <optional>
#include <string>

#include "terminal/entry_value.h"
#include "terminal/keyboard_queue.h"
#include "terminal/line_editor.h"
#include "terminal/number_format.h"
#include "terminal/run_ending.h"

namespace {

// Stands in before a terminal is chosen: shows nothing and has no keyboard.
class NoTerminal : public TerminalDevice {
 public:
  void show(const ScreenModel&) override {}
  void bell() override {}
  std::optional<Key> takeTypedKey() override { return std::nullopt; }
  Key waitForKey() override { return plainKey(KeyKind::inputLost); }
  void briefDelay() override {}
};

NoTerminal noTerminal;

struct ConsoleState {
  TerminalDevice* device = &noTerminal;
  ScreenModel screen;
  KeyboardQueue queue;
  std::string notice;  // printed since the last wait for a key, shown until the next
};

ConsoleState console;

bool endsTheRun(Key key) { return key.kind == KeyKind::inputLost || key.kind == KeyKind::endingSignal; }

[[noreturn]] void interruptRun(Key key) { throw RunInterrupted{key.kind == KeyKind::endingSignal ? key.signal : 0}; }

// A key typed ahead at the terminal, if any; the run ends if the keyboard went away.
std::optional<Key> takeTyped() {
  std::optional<Key> key = console.device->takeTypedKey();
  if (key && endsTheRun(*key)) interruptRun(*key);
  return key;
}

// Shows the screen: what the user sees at every wait for a key.
void showScreen() {
  console.device->show(console.screen);
  console.notice.clear();
}

// Shows the screen and waits for the next key press.
Key waitForPress() {
  showScreen();
  const Key key = console.device->waitForKey();
  if (endsTheRun(key)) interruptRun(key);
  return key;
}

// The next key of an entry: queued first, then typed ahead, then a fresh press.
Key nextEntryKey() {
  if (std::optional<Key> key = takeQueuedKey(console.queue)) return *key;
  if (std::optional<Key> key = takeTyped()) return *key;
  return waitForPress();
}

// Throws away every waiting key, queued or typed ahead. Returns false when
// the keyboard went away meanwhile.
bool discardWaitingKeys() {
  console.queue.clear();
  while (std::optional<Key> key = console.device->takeTypedKey()) {
    if (endsTheRun(*key)) return false;
  }
  return true;
}

// Keeps a key for the next reader; a key without a character leaves nothing.
void queueKey(Key key) {
  if (key.kind == KeyKind::noCharacter) return;
  console.queue.push_back(key);
}

// Writes text at the cursor character by character, with no move to a new line first.
void writeChars(std::string_view text) { screenWriteText(console.screen, text); }

// Reads one edited entry line after the prompt; the cursor ends on the line below it.
std::string readEntryLine(std::string_view prompt) {
  writeChars(prompt);
  writeChars("? ");
  LineEditor editor = startEntry(console.screen);
  for (;;) {
    const Key key = nextEntryKey();
    switch (editEntry(editor, console.screen, key)) {
      case EditOutcome::editing:
        break;
      case EditOutcome::bell:
        console.device->bell();
        break;
      case EditOutcome::finished:
        moveToEntryEnd(editor, console.screen);
        screenLineEnd(console.screen);
        return editor.text;
      case EditOutcome::breakKey:
        discardWaitingKeys();
        moveToEntryEnd(editor, console.screen);
        writeChars("*Break*");
        throw RunBreak{};
    }
  }
}

// Tells the user the entry was refused; the prompt follows on the next line.
void refuseEntry(EntryRefusal refusal) {
  screenLineEnd(console.screen);
  const std::string_view message = refusalMessage(refusal);
  if (!message.empty()) {
    writeChars(message);
    screenLineEnd(console.screen);
  }
  writeChars("Redo from start");
  screenLineEnd(console.screen);
}

}  // namespace

void useTerminal(TerminalDevice& device) {
  console.device = &device;
  screenClear(console.screen);
  console.queue.clear();
  console.notice.clear();
}

void setUpScreen() { screenClear(console.screen); }

void clearScreen() {
  screenClear(console.screen);
  if (!console.notice.empty()) screenPrintItem(console.screen, console.notice, Ending::endOfLine);
}

void printText(std::string_view text, Ending ending) { screenPrintItem(console.screen, text, ending); }

void printInteger(std::int16_t value, Ending ending) { screenPrintItem(console.screen, integerText(value), ending); }

void printNumber(float value, Ending ending) {
  // Written in place: a listing shows two numbers a line.
  char text[singleTextLength];
  screenPrintItem(console.screen, std::string_view(text, writeSingleText(text, value)), ending);
}

void printTab(int column) { screenTab(console.screen, column); }

void printNotice(std::string_view text) {
  if (text == console.notice) return;
  if (console.screen.column != 1) screenLineEnd(console.screen);
  screenPrintItem(console.screen, text, Ending::endOfLine);
  console.notice = text;
}

void soundBell() { console.device->bell(); }

std::string askText(std::string_view prompt, int width) {
  for (;;) {
    TextEntry entry = convertTextEntry(readEntryLine(prompt));
    if (entry.refusal == EntryRefusal::none) {
      if (width > 0) entry.value.resize(static_cast<std::size_t>(width), ' ');
      return entry.value;
    }
    refuseEntry(entry.refusal);
  }
}

std::int16_t askInteger(std::string_view prompt) {
  for (;;) {
    const IntegerEntry entry = convertIntegerEntry(readEntryLine(prompt));
    if (entry.refusal == EntryRefusal::none) return entry.value;
    refuseEntry(entry.refusal);
  }
}

float askNumber(std::string_view prompt) {
  for (;;) {
    const NumberEntry entry = convertNumberEntry(readEntryLine(prompt));
    if (entry.refusal == EntryRefusal::none) return entry.value;
    refuseEntry(entry.refusal);
  }
}

void pauseForKey() {
  while (std::optional<Key> key = takeTyped()) queueKey(*key);
  queueKey(waitForPress());
}

std::string takeWaitingKey() {
  for (;;) {
    std::optional<Key> key = takeQueuedKey(console.queue);
    if (!key) key = takeTyped();
    if (!key) return "";
    // A key without a character never waits: the next one is the answer.
    if (key->kind == KeyKind::noCharacter) continue;
    return keyText(*key);
  }
}

// The report is on the screen during the delay, so that the keys thrown away
// are the ones typed before the user could read it.
void discardKeysAndWait() {
  showScreen();
  console.device->briefDelay();
  if (!discardWaitingKeys()) return;
  console.device->waitForKey();
}

const ScreenModel& consoleScreen() { return console.screen; }
