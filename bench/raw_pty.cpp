/*
 * Starts a program on a pseudo-terminal of its own, exchanges bytes with it through the master
 * side, and measures its CPU time, peak memory and system calls. A plain start goes from openPty
 * through startOnPty to finishOnPty, which reaps the child and closes the master. TracedProgram
 * does the same under ptrace, with a thread that starts the child, follows it and publishes counts
 * and exit status for the caller's thread to read. Output has to be drained while waiting, or a
 * program that fills the terminal's buffer would never reach its end.
 */
#include "bench/raw_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <stdexcept>

namespace {

// argv and the environment as the exec takes them, built before the fork.
struct ExecArguments {
  std::vector<std::string> strings;
  std::vector<char*> argv, envp;

  // The pointers lead into the strings' own buffers, so they are taken only once the vector has
  // stopped growing. With 2 arguments and 3 variables, strings 0 and 1 go to argv and 2 to 4 to
  // envp; execve needs the null at the end of each.
  explicit ExecArguments(const PreparedStart& start) {
    strings = start.argv;
    strings.insert(strings.end(), start.environment.begin(), start.environment.end());
    for (std::size_t i = 0; i < strings.size(); ++i) {
      (i < start.argv.size() ? argv : envp).push_back(strings[i].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

// In the forked child: makes the terminal its own and runs the program.
[[noreturn]] void execOnTerminal(int slave, const PreparedStart& start, ExecArguments& arguments) {
  // Only a session leader without a terminal can take one as its controlling terminal, so setsid
  // comes before the ioctl.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  // A slave numbered 0 to 2 is itself one of the standard streams and must stay open.
  if (slave > 2) close(slave);
  if (!start.directory.empty() && chdir(start.directory.c_str()) != 0) _exit(126);
  execve(arguments.argv[0], arguments.argv.data(), arguments.envp.data());
  // _exit leaves the parent's exit handlers and buffered output, copied by the fork, alone.
  _exit(127);
}

}  // namespace

OpenedPty openPty(const PreparedStart& start) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(start.rows);
  size.ws_col = static_cast<unsigned short>(start.columns);
  OpenedPty pty;
  if (openpty(&pty.master, &pty.slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  // Without this the program would inherit the master and hold its own terminal open after the
  // parent closed its side.
  fcntl(pty.master, F_SETFD, FD_CLOEXEC);
  return pty;
}

// Takes over both descriptors: on failure both are closed before the throw, on success the slave
// is closed here and the master passes to the result.
RawPty startOnPty(OpenedPty pty, const PreparedStart& start) {
  ExecArguments arguments(start);
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(pty.master);
    close(pty.slave);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid == 0) execOnTerminal(pty.slave, start, arguments);
  // While the parent held a slave open, reading the master would not report the end once the
  // program had gone.
  close(pty.slave);
  return RawPty{pty.master, pid};
}

RawPty startOnPty(const PreparedStart& start) { return startOnPty(openPty(start), start); }

// Never takes more than count bytes, so later output stays for the next read. The timeout applies
// to each wait, not to the whole call, and on false out keeps what had arrived.
bool readBytes(const RawPty& pty, std::size_t count, std::string& out, int timeoutMs) {
  char buffer[4096];
  while (count > 0) {
    pollfd p{pty.master, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(pty.master, buffer, count < sizeof buffer ? count : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

void readUntilQuiet(const RawPty& pty, std::string& out, int quietMs) {
  char buffer[4096];
  for (;;) {
    pollfd p{pty.master, POLLIN, 0};
    const int ready = poll(&p, 1, quietMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = read(pty.master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

void typeBytes(const RawPty& pty, std::string_view bytes) {
  // The terminal may accept only part of the bytes, so the rest is offered again; an error drops
  // what remains without a report.
  while (!bytes.empty()) {
    const ssize_t n = write(pty.master, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

double cpuMicroseconds(const RawPty& pty) {
  clockid_t clock;
  timespec used{};
  if (clock_getcpuclockid(pty.pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
  return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
}

long residentPeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel's high-water mark of resident memory, in kilobytes; 0 is returned when the
    // process or the line is missing.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Waits for the end, killing the program at once if asked or when the time runs out. A death by
// signal gives 128 plus its number, so SIGKILL gives 137. Both fields are set to -1, so a second
// call neither waits nor closes again.
Finished finishOnPty(RawPty& pty, bool kill, int timeoutMs) {
  Finished finished;
  if (pty.pid > 0) {
    if (kill) ::kill(pty.pid, SIGKILL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
      const pid_t done = waitpid(pty.pid, &status, WNOHANG);
      if (done == pty.pid) break;
      if (done < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pty.pid, SIGKILL);
        waitpid(pty.pid, &status, 0);
        break;
      }
      // Keeps a program that is still writing from blocking on a full terminal.
      std::string ignored;
      readUntilQuiet(pty, ignored, 1);
      // After the program closes its terminal the poll returns at once, and this pause keeps the
      // loop from spinning.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) finished.status = 128 + WTERMSIG(status);
    pty.pid = -1;
  }
  if (pty.master >= 0) close(pty.master);
  pty.master = -1;
  return finished;
}

TracedProgram::TracedProgram(const PreparedStart& start) : counts_(std::make_unique<std::atomic<long>[]>(callNumbers)) {
  const OpenedPty opened = openPty(start);
  std::promise<pid_t> started;
  std::future<pid_t> pid = started.get_future();
  // ptrace answers only the thread that traces, so one thread starts the
  // program and follows it to its end.
  tracer_ = std::thread([this, opened, &start, &started] {
    ExecArguments arguments(start);
    const pid_t child = fork();
    if (child == 0) {
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      execOnTerminal(opened.slave, start, arguments);
    }
    int status = 0;
    // A traced child stops at its exec, before the program's first instruction.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) !=
            0) {
      if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
      }
      started.set_value(-1);
      return;
    }
    // The constructor waits for this value, so start, captured by reference, is still alive
    // whenever the thread reads it, and the slave is closed there only after the child has
    // inherited it.
    started.set_value(child);
    int signal = 0;
    for (;;) {
      // Runs the child to its next stop and hands over the signal held from the last one, or none
      // when it is 0.
      if (ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) break;
      if (waitpid(child, &status, 0) != child) break;
      if (!WIFSTOPPED(status)) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      signal = 0;
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        peak_ = residentPeakKilobytes(child);  // about to end: its memory is all still there
        continue;
      }
      // PTRACE_O_TRACESYSGOOD sets bit 0x80 on system call stops, which tells them from a real
      // SIGTRAP.
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        signal = WSTOPSIG(status);  // a signal for the program: delivered
        continue;
      }
      __ptrace_syscall_info info{};
      // Each call stops at its entry and usually again on return; only the entry is counted. The
      // bound keeps an unusual number from indexing past the array.
      if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY &&
          info.entry.nr < callNumbers) {
        counts_[info.entry.nr].fetch_add(1, std::memory_order_relaxed);
      }
    }
  });
  pty_.pid = pid.get();
  close(opened.slave);
  pty_.master = opened.master;
  if (pty_.pid < 0) {
    tracer_.join();
    close(pty_.master);
    throw std::runtime_error("cannot trace " + start.argv[0] + " (ptrace refused)");
  }
}

TracedProgram::~TracedProgram() {
  // The kill ends the tracer's waitpid loop; joining first could wait forever on a running
  // program.
  kill(pty_.pid, SIGKILL);
  tracer_.join();
  close(pty_.master);
}

int TracedProgram::waitExit(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The tracer stores a status of 0 or more at the end, so a negative one means still running, and
  // that is what a timeout returns.
  while (status_ < 0 && std::chrono::steady_clock::now() < end) {
    std::string ignored;
    readUntilQuiet(pty_, ignored, 1);
  }
  return status_;
}

std::vector<long> TracedProgram::counts() const {
  std::vector<long> counts(callNumbers);
  // Counters are read one by one, so while the program runs they need not belong to one instant.
  for (std::size_t i = 0; i < callNumbers; ++i) counts[i] = counts_[i].load(std::memory_order_relaxed);
  return counts;
}

const char* systemCallName(std::size_t number) {
  struct Named {
    long number;
    const char* name;
  };
  // Some architectures lack poll and select, hence the conditions around them. Calls not listed
  // share the name "other".
  static const Named names[] = {
      {SYS_read, "read"},
      {SYS_write, "write"},
#ifdef SYS_poll
      {SYS_poll, "poll"},
#endif
      {SYS_ppoll, "ppoll"},
#ifdef SYS_select
      {SYS_select, "select"},
#endif
      {SYS_pselect6, "pselect6"},
      {SYS_ioctl, "ioctl"},
      {SYS_rt_sigaction, "sigaction"},
      {SYS_rt_sigprocmask, "sigprocmask"},
      {SYS_clock_nanosleep, "nanosleep"},
  };
  for (const Named& named : names) {
    if (static_cast<std::size_t>(named.number) == number) return named.name;
  }
  return "other";
}
