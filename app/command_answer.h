#pragma once
// What a command of the command line gives back instead of a run: the texts
// for standard output and standard error, and the exit status. Both texts
// are shown text (terminal/shown_text.h), line by line, unless the output is
// the data the command was asked for.

#include <functional>
#include <string>
#include <string_view>

struct CommandAnswer {
  int status = 0;
  std::string out{};
  std::string err{};
  bool outIsData = false;        // out holds the bytes asked for (the CSV of an export), written as they are
  bool changedDataFile = false;  // the command has replaced the data file: status 1 would tell it did not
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

// Writes an answer's texts, each line of a shown text as shownLines shows it,
// and gives its exit status. Standard output that cannot take its text (a
// full disk, a reader that has gone) is told on standard error and fails
// with status 1, unless the answer changed the data file: then the status
// stays and each line of the text lost follows on standard error, so that
// status 1 always means that nothing changed.
int giveAnswer(const CommandAnswer& answer);
