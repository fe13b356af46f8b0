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

// The most resident memory a command may take, whatever the files it reads:
// the program itself takes about a megabyte, a CSV file at most 4 MB.
inline constexpr long peakMemoryLimitKiB = 20 * 1024;

// Expects peakKiB within peakMemoryLimitKiB where the memory is the
// program's own; what names the case.
void expectWithinMemoryLimit(long peakKiB, const std::string& what);

// Runs the shell command line with program as $0 and file as $1, in
// directory, through peakMemory (the peak_memory helper) and under a limit of
// address space (of resident memory under the sanitizers, which reserve
// address space of their own), so that a command that kept all it reads
// fails soon instead of taking the machine's memory; peakKiB is set to the
// peak resident memory of the command line. Standard output and error as
// runProgram keeps them, in scratch.
ProgramRun runWithinMemory(const std::string& peakMemory, const std::string& program, const std::string& commandLine,
                           const std::string& file, const std::filesystem::path& directory,
                           const std::filesystem::path& scratch, long& peakKiB);
