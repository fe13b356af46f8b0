#pragma once
// A program on a fresh pseudo-terminal for timing: fork, exec, and plain
// reads and writes of the terminal's master side, nothing else in the way;
// the CPU time it has used, and, for a traced start, the system calls it has
// made.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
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

// A pseudo-terminal of the start's size, opened before the clock starts.
struct OpenedPty {
  int master = -1, slave = -1;
};

// Opens a pseudo-terminal of the given size. Throws std::runtime_error when it cannot.
OpenedPty openPty(const PreparedStart& start);

// Starts the program on the opened terminal as its controlling terminal; the
// terminal then belongs to the returned RawPty. Throws std::runtime_error
// when it cannot.
RawPty startOnPty(OpenedPty pty, const PreparedStart& start);
// Both steps at once.
RawPty startOnPty(const PreparedStart& start);

// Reads until count more bytes have arrived, appending them to out. False when
// timeoutMs pass without a byte or the terminal closes first.
bool readBytes(const RawPty& pty, std::size_t count, std::string& out, int timeoutMs = 5000);

// Reads until nothing arrives for quietMs, appending to out.
void readUntilQuiet(const RawPty& pty, std::string& out, int quietMs);

// Sends bytes as the terminal sends typed keys.
void typeBytes(const RawPty& pty, std::string_view bytes);

// The CPU time, user and system, that the running program has used so far, in
// microseconds; negative when it cannot be read.
double cpuMicroseconds(const RawPty& pty);

// The largest resident set of a running program since its exec, in
// kilobytes (VmHWM); 0 when it cannot be read. (The resident set that wait4
// reports counts the forking process's memory, which the child shares until
// its exec.)
long residentPeakKilobytes(pid_t pid);

// The end of a program started by startOnPty.
struct Finished {
  int status = -1;  // exit status, 128 + n when killed by signal n
};

// Kills the program (when kill is true) or waits up to timeoutMs for it to
// end, then closes the terminal. A program still running after the wait is killed.
Finished finishOnPty(RawPty& pty, bool kill, int timeoutMs = 5000);

// A program started on a fresh pseudo-terminal under ptrace, counting the
// system calls it enters from its exec on. Killed when destroyed.
class TracedProgram {
 public:
  // Throws std::runtime_error when the program cannot be started or traced.
  explicit TracedProgram(const PreparedStart& start);
  ~TracedProgram();
  TracedProgram(const TracedProgram&) = delete;
  TracedProgram& operator=(const TracedProgram&) = delete;

  const RawPty& pty() const { return pty_; }
  // The system calls entered so far, indexed by their number.
  std::vector<long> counts() const;
  // Waits up to timeoutMs for the program to end, reading what it writes
  // meanwhile; its exit status (128 + n when killed by signal n), or -1.
  int waitExit(int timeoutMs = 5000);
  // The program's largest resident set as it ended, in kilobytes; 0 before.
  long peakKilobytes() const { return peak_.load(); }

  static constexpr std::size_t callNumbers = 512;

 private:
  void trace(OpenedPty opened, const PreparedStart& start);

  RawPty pty_;
  std::unique_ptr<std::atomic<long>[]> counts_;
  std::atomic<long> peak_{0};
  std::atomic<int> status_{-1};
  std::thread tracer_;
};

// The name of a system call for a report ("read", "poll", ...), or "other".
const char* systemCallName(std::size_t number);
