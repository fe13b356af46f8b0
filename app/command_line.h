#pragma once
// The command line: none for a run; --help and --version answer at once;
// --export and --import exchange the inventory with a spreadsheet.

#include <string>
#include <string_view>

// The exit status of a command line the program does not take.
inline constexpr int exitUsage = 2;

// What the command line asks for.
enum class Command {
  run,              // the program on its terminal
  answer,           // the texts of the answer below, and its status
  exportInventory,  // the data file as CSV on standard output
  importInventory,  // the data file's items from the CSV file named by file
};

// What the command line asks for. An answer's texts go to standard output
// and standard error and the program ends with status.
struct CommandLineAnswer {
  Command command = Command::run;
  int status = 0;
  std::string out;
  std::string err;
  std::string file;  // the CSV file to import
};

// Reads the arguments after the program's name: none is a run; --help alone
// is the usage text and --version alone the name and version (status 0);
// --export alone and --import with one file name are those commands;
// anything else is a one-line usage error (exitUsage). Touches nothing.
CommandLineAnswer readCommandLine(int argc, const char* const argv[]);

// Writes an answer's texts and gives its exit status; a text that cannot be
// written (a full disk behind standard output) fails with status 1.
int giveAnswer(const CommandLineAnswer& answer);

// An answer that fails with status 1, diagnosticLine(file, message) its
// standard error.
CommandLineAnswer failedAnswer(std::string_view file, std::string_view message);
