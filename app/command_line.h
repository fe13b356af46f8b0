#pragma once
// The command line: none for a run; --help and --version answer at once;
// --export and --import exchange the inventory with a spreadsheet.

#include <string>
#include <variant>
#include <vector>

#include "app/command_answer.h"

// The exit status of a command line the program does not take.
inline constexpr int exitUsage = 2;

// What the command line asks for.
enum class Command {
  run,              // the program on its terminal
  help,             // the usage text
  version,          // the program's name and version
  exportInventory,  // the data file as CSV on standard output
  importInventory,  // the data file's items from a CSV file
};

// What was asked: the command, and the arguments that came after its option.
struct CommandRequest {
  Command command = Command::run;
  std::vector<std::string> operands{};  // in order
};

// The command line as read: the request, or the usage error to answer with.
using CommandLine = std::variant<CommandRequest, CommandAnswer>;

// Reads the arguments after the program's name: none is a run; --help alone
// and --version alone, --export alone and --import with one file name are
// those commands; anything else is a one-line usage error with status
// exitUsage. Touches nothing.
CommandLine readCommandLine(int argc, const char* const argv[]);

// The usage line, what the program is and where it keeps the inventory, each
// option with what it does, and where to read more (status 0).
CommandAnswer helpAnswer();

// "binwise <version>" (status 0).
CommandAnswer versionAnswer();
