// Any key sequence through prompted entries, pauses and waiting-key reads on
// a scripted terminal. Break and a keyboard that runs dry end a sequence.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "terminal/console.h"
#include "terminal/run_ending.h"
#include "tests/support/scripted_terminal.h"

namespace {

// One byte of input as one key: the editing keys below 32, characters above.
Key keyFor(std::uint8_t byte) {
  if (byte >= 32) return characterKey(byte);
  if (byte >= 1 && byte <= static_cast<int>(KeyKind::noCharacter)) {
    return plainKey(static_cast<KeyKind>(byte));
  }
  if (byte == 30) return Key{KeyKind::endingSignal, 0, 15};
  if (byte == 31) return plainKey(KeyKind::inputLost);
  return plainKey(KeyKind::enter);  // Enter is common, so entries end
}

// The cursor stays on the text area and line 25 is never written.
void checkScreen(const std::string& line25) {
  const ScreenModel& screen = consoleScreen();
  FUZZ_CHECK(screen.row >= 1 && screen.row <= textRows);
  FUZZ_CHECK(screen.column >= 1 && screen.column <= screenColumns + 1);
  FUZZ_CHECK(screenLine(screen, screenRows) == line25);
}

}  // namespace

// Input: an operation byte, a prompt length, the keys typed ahead (count
// byte, keys), then the keys pressed one by one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t operations = data[0];
  const std::size_t promptLength = data[1] % 100;
  std::size_t at = 2;
  const std::size_t typedCount = data[at++] % 16;

  ScriptedTerminal terminal;
  for (std::size_t i = 0; i < typedCount && at < size; ++i) terminal.typeAhead(keyFor(data[at++]));
  for (; at < size; ++at) terminal.press(keyFor(data[at]));
  const std::string prompt(promptLength, 'p');

  useTerminal(terminal);
  setUpScreen();
  const std::string line25 = screenLine(consoleScreen(), screenRows);
  try {
    for (int step = 0; step < 64; ++step) {
      const int width = (operations >> 3) % 40;
      switch ((operations >> ((step % 4) * 2)) & 3) {
        case 0: {
          const std::string text = askText(prompt, width);
          FUZZ_CHECK(width == 0 ? text.size() <= 255 : text.size() == static_cast<std::size_t>(width));
          FUZZ_CHECK(consoleScreen().column == 1);
          break;
        }
        case 1:
          askNumber(prompt);
          FUZZ_CHECK(consoleScreen().column == 1);
          break;
        case 2:
          askInteger(prompt);
          FUZZ_CHECK(consoleScreen().column == 1);
          break;
        case 3:
          pauseForKey();
          FUZZ_CHECK(takeWaitingKey().size() <= 2);
          break;
      }
      checkScreen(line25);
    }
  } catch (const RunBreak&) {
    checkScreen(line25);
  } catch (const RunInterrupted&) {
    checkScreen(line25);
  }
  return 0;
}
