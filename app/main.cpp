// Binwise on the user's terminal, in the current directory.

#include <cstdio>

#include "app/run.h"
#include "terminal/device/ending_signals.h"
#include "terminal/device/ncurses_terminal.h"
#include "terminal/device/spooler_printer.h"

// Sets the terminal up, runs the program and gives the terminal back; a
// failure's message then stays visible on standard error.
int main() {
  auto terminal = NcursesTerminal::open();
  if (!terminal) {
    std::fputs("Illegal function call\n", stderr);
    return exitFailure;
  }
  // After the terminal set-up, which installs handlers of its own.
  installEndingSignalHandlers();

  RunOutcome outcome;
  {
    SpoolerPrinter printer;
    outcome = runBinwise(*terminal, printer);
  }
  terminal->restore();
  if (!outcome.failureMessage.empty()) {
    std::fprintf(stderr, "%s\n", outcome.failureMessage.c_str());
  }
  for (const std::string& notice : outcome.notices) std::fprintf(stderr, "%s\n", notice.c_str());
  return outcome.status;
}
