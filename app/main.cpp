// Binwise on the user's terminal, in the current directory.

#include <csignal>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/command_answer.h"
#include "app/command_line.h"
#include "app/diagnostic.h"
#include "app/export_command.h"
#include "app/history_command.h"
#include "app/import_command.h"
#include "app/report_command.h"
#include "app/run.h"
#include "app/stock_sheet_command.h"
#include "terminal/device/ending_signals.h"
#include "terminal/device/ncurses_terminal.h"
#include "terminal/device/spooler_printer.h"
#include "terminal/shown_text.h"

namespace {

// Writes line and a line end on standard error, as shown text.
void tell(const std::string& line) { std::fprintf(stderr, "%s\n", shownText(line).c_str()); }

// Sets the terminal up, runs the program and gives the terminal back, so that
// the lines for standard error then stay visible there.
int runOnTerminal() {
  std::string whyNot;
  auto terminal = NcursesTerminal::open(whyNot);
  if (!terminal) {
    tell(diagnosticLine("", "Illegal function call: " + whyNot));
    return exitFailure;
  }
  // After the terminal set-up, which installs handlers of its own.
  installEndingSignalHandlers();

  RunOutcome outcome;
  std::vector<std::string> printerTroubles;
  {
    SpoolerPrinter printer;
    outcome = runBinwise(*terminal, printer);
    printerTroubles = printer.troubles();
  }
  terminal->restore();
  for (const std::string& trouble : printerTroubles) tell(diagnosticLine("", trouble));
  if (!outcome.failureMessage.empty()) tell(diagnosticLine(outcome.failureFile, outcome.failureMessage));
  for (const std::string& notice : outcome.notices) tell(notice);
  return outcome.status;
}

}  // namespace

// Answers a command line that asks for something else than a run; otherwise
// runs the program on the terminal.
int main(int argc, char* argv[]) {
  // A write to a reader that has gone fails with EPIPE where it is checked,
  // instead of ending the program, which may have replaced the data file by
  // then; a run ignores it as well.
  std::signal(SIGPIPE, SIG_IGN);
  // Before anything touches the terminal or the data file.
  const CommandLine line = readCommandLine(argc, argv);
  if (const CommandAnswer* refused = std::get_if<CommandAnswer>(&line)) return giveAnswer(*refused);
  const CommandRequest& request = std::get<CommandRequest>(line);
  switch (request.command) {
    case Command::run:
      return runOnTerminal();
    case Command::help:
      return giveAnswer(helpAnswer());
    case Command::version:
      return giveAnswer(versionAnswer());
    case Command::exportInventory:
      return giveAnswer(exportInventory(request));
    case Command::importInventory:
    case Command::countStock:
    case Command::receiveStock:
      // As in a run, a file-size limit fails the save's write as a full disk
      // instead of killing the program in the middle of it.
      std::signal(SIGXFSZ, SIG_IGN);
      if (request.command == Command::countStock) return giveAnswer(countStock(request));
      if (request.command == Command::receiveStock) return giveAnswer(receiveStock(request));
      return giveAnswer(importInventory(request));
    case Command::reportStock:
      return giveAnswer(reportStock(request));
    case Command::reportRestock:
      return giveAnswer(reportRestock());
    case Command::showHistory:
      return giveAnswer(showHistory(request, stdout));
    case Command::printStock:
    case Command::printRestock: {
      // An lp that goes away is then a printer failure, not a SIGPIPE that
      // kills the program, and an ending signal during the job abandons it,
      // so that lp never prints part of a report.
      installEndingSignalHandlers();
      SpoolerPrinter printer;
      return giveAnswer(request.command == Command::printStock ? printStock(request, printer, printer.troubles())
                                                               : printRestock(printer, printer.troubles()));
    }
  }
  return exitFailure;
}
