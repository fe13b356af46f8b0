#pragma once
// The command line: none for a run; --help and --version answer at once.

#include <string>

// The exit status of a command line the program does not take.
inline constexpr int exitUsage = 2;

// What the command line asks for. When it is not a run, the texts go to
// standard output and standard error and the program ends with status.
struct CommandLineAnswer {
  bool run = true;
  int status = 0;
  std::string out;
  std::string err;
};

// Reads the arguments after the program's name: none is a run; --help alone
// is the usage text and --version alone the name and version (status 0);
// anything else is a one-line usage error (exitUsage). Touches nothing.
CommandLineAnswer readCommandLine(int argc, const char* const argv[]);

// Writes an answer that is not a run and gives its exit status; a text that
// cannot be written (a full disk behind standard output) fails with status 1.
int giveAnswer(const CommandLineAnswer& answer);
