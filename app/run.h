#pragma once
// One whole run of the program, from start-up to its end, on the given
// terminal and printer, in the current directory.

#include <string>
#include <vector>

class TerminalDevice;
class PrinterDevice;

// Exit statuses of a run. An ending signal gives 128 plus its number, as a
// shell reports a process that the signal ended; a terminal that goes away
// counts as a hang-up (SIGHUP).
inline constexpr int exitQuit = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitBreak = 130;
inline constexpr int exitBySignal = 128;

struct RunOutcome {
  int status = exitQuit;
  std::string failureMessage;        // the failure's message, for standard error
  std::string failureFile;           // the file the failure concerns, or empty
  std::vector<std::string> notices;  // further lines for standard error
};

// Runs the program: fresh program state, start-up, screens until the run ends.
RunOutcome runBinwise(TerminalDevice& terminal, PrinterDevice& printer);
