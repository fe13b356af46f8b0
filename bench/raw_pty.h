#pragma once
// A program on a fresh pseudo-terminal for timing: fork, exec, and plain
// reads and writes of the terminal's master side, nothing else in the way.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

struct RawPty {
  int master = -1;
  pid_t pid = -1;
};

// What a program prepared for starting needs, built before the clock starts.
struct PreparedStart {
  std::vector<std::string> argv;
  std::vector<std::string> environment;  // "NAME=value" each, the whole environment
  std::string directory;
  int rows = 25, columns = 80;
};

// Opens a pseudo-terminal of the given size and starts the program on it as
// its controlling terminal. Throws std::runtime_error when it cannot.
RawPty startOnPty(const PreparedStart& start);

// Reads until count more bytes have arrived, appending them to out. False when
// timeoutMs pass without a byte or the terminal closes first.
bool readBytes(const RawPty& pty, std::size_t count, std::string& out, int timeoutMs = 5000);

// Reads until nothing arrives for quietMs, appending to out.
void readUntilQuiet(const RawPty& pty, std::string& out, int quietMs);

// Sends bytes as the terminal sends typed keys.
void typeBytes(const RawPty& pty, std::string_view bytes);

// The end of a program started by startOnPty.
struct Finished {
  int status = -1;         // exit status, 128 + n when killed by signal n
  long peakKilobytes = 0;  // its maximum resident set
};

// Kills the program (when kill is true) or waits up to timeoutMs for it to
// end, then closes the terminal. A program still running after the wait is killed.
Finished finishOnPty(RawPty& pty, bool kill, int timeoutMs = 5000);
