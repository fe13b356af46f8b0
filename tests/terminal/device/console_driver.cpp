// Shows the console on the real terminal, for the pseudo-terminal tests:
// every byte 1..255 as its glyph, then text entries, each answered with its
// bytes in hex, until an empty one; then a pause and the end.
// Exit status: 0 done, 2 no usable terminal, 3 break, 10 keyboard gone,
// 100 + n ending signal n.
// With the argument --ignore-hangup, SIGHUP is ignored, so that a closed
// terminal is noticed only as lost input.

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "terminal/console.h"
#include "terminal/device/ending_signals.h"
#include "terminal/device/ncurses_terminal.h"
#include "terminal/run_ending.h"

namespace {

// The bytes of text as two-digit hex numbers, each after a blank.
std::string hexBytes(const std::string& text) {
  std::string out;
  char digits[4];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, " %02X", c);
    out += digits;
  }
  return out;
}

// Runs the screens on the console; returns the exit status.
int runConsole() {
  setUpScreen();
  std::string everyByte;
  for (int byte = 1; byte <= 255; ++byte) everyByte += static_cast<char>(byte);
  printText(everyByte);
  for (;;) {
    std::string entered = askText("Entry");
    if (entered.empty()) break;
    printText("Bytes:" + hexBytes(entered));
  }
  printText("push a key");
  pauseForKey();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Written before the screen is set up: it must show again after the run.
  std::fputs("shell line before the run\n", stdout);
  std::fflush(stdout);
  std::string whyNot;
  std::unique_ptr<NcursesTerminal> terminal = NcursesTerminal::open(whyNot);
  if (!terminal) {
    std::fprintf(stderr, "Illegal function call: %s\n", whyNot.c_str());
    return 2;
  }
  installEndingSignalHandlers();
  if (argc > 1 && std::strcmp(argv[1], "--ignore-hangup") == 0) signal(SIGHUP, SIG_IGN);
  useTerminal(*terminal);
  int status = 0;
  try {
    status = runConsole();
  } catch (const RunBreak&) {
    terminal->show(consoleScreen());  // "*Break*", as the program's own ending shows it
    status = 3;
  } catch (const RunInterrupted& interrupted) {
    status = interrupted.signal == 0 ? 10 : 100 + interrupted.signal;
  }
  terminal->restore();
  std::printf("driver ended with %d\n", status);
  return status;
}
