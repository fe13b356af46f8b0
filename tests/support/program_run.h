#pragma once
// The built program run as a shell would run it, but with no terminal at
// all: standard input from a file (/dev/null unless told), TERM unset, its
// standard output and standard error kept in files.

#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status, 128+n when killed by signal n; -1 when it did not start
  std::string out, err;
};

// Runs program with arguments in directory. Standard output goes to out (read
// back into the result) or, when outFile is given, to that file (not read
// back); standard error to a file beside out. scratch is a directory for
// those files, outside directory so that they are none of its names.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, const std::filesystem::path& scratch,
                      const std::string& outFile = "", const std::string& inFile = "/dev/null");
