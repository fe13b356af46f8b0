#pragma once
// What a command of the command line gives back instead of a run: the texts
// for standard output and standard error, and the exit status.

#include <functional>
#include <string>
#include <string_view>

struct CommandAnswer {
  int status = 0;
  std::string out{};
  std::string err{};
};

// An answer that fails with status exitFailure, diagnosticLine(file, message)
// its standard error.
CommandAnswer failedAnswer(std::string_view file, std::string_view message);

// Runs command from a fresh program state and gives its answer. A failure
// that ends it is the answer instead, as failedAnswer makes it: a RunFailure
// with its file and message, a PrinterFailure with its message, memory
// exhausted as "Out of memory", anything else as "Internal error". An ending
// signal that stops it (a RunInterrupted) is its name ("Terminated") and the
// status 128 plus its number, as a run gives.
CommandAnswer runCommand(const std::function<CommandAnswer()>& command);

// Writes an answer's texts and gives its exit status; a text that cannot be
// written (a full disk behind standard output) fails with status 1.
int giveAnswer(const CommandAnswer& answer);
