// The printer reached through the print spooler: a job is piped into `lp`,
// started at its first byte and handed over when the report has ended.

#include "terminal/spooler_printer.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "terminal/run_ending.h"

extern char** environ;

namespace {

const char* const unavailable = "Device unavailable";
const char* const ioError = "Device I/O error";

// Waits for child to end, through interruptions; its wait status, or -1.
int reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Waits up to a second for a child that has closed its input to end by
// itself, then kills it; its wait status, or -1 when it had to be killed.
int reapGoingAway(pid_t child) {
  for (int tries = 0; tries < 100; ++tries) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return -1;
    struct timespec pause = {0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  kill(child, SIGKILL);
  reap(child);
  return -1;
}

bool exitedWell(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Starts `lp` from the PATH with the read end of a new pipe as its standard
// input and /dev/null as its output; sets child and input. Throws PrinterFailure.
void startSpooler(pid_t& child, int& input) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw PrinterFailure{unavailable};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // lp gets the default signal actions and mask, not the ones of this program.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&defaults, signal);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noMask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  char name[] = "lp";
  char* arguments[] = {name, nullptr};
  pid_t started = -1;
  int failed = posix_spawnp(&started, "lp", &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (failed != 0) {
    close(ends[1]);
    throw PrinterFailure{unavailable};
  }
  child = started;
  input = ends[1];
}

}  // namespace

SpoolerPrinter::~SpoolerPrinter() { abandonJob(); }

// Sends bytes to lp, starting it first when no job is open. When lp goes away
// the job is over: a refusal (non-zero exit, killed) is "Device unavailable",
// anything else "Device I/O error".
void SpoolerPrinter::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (child_ < 0) startSpooler(child_, input_);
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(input_, next, left);
    if (written >= 0) {
      next += written;
      left -= static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    bool readerGone = errno == EPIPE;
    close(input_);
    input_ = -1;
    pid_t child = child_;
    child_ = -1;
    if (!readerGone) {
      kill(child, SIGKILL);
      reap(child);
      throw PrinterFailure{ioError};
    }
    int status = reapGoingAway(child);
    bool refused = status >= 0 && !exitedWell(status);
    throw PrinterFailure{refused ? unavailable : ioError};
  }
}

// Closes lp's input so that it takes the job, and waits for its verdict.
void SpoolerPrinter::endJob() {
  if (child_ < 0) return;
  close(input_);
  input_ = -1;
  pid_t child = child_;
  child_ = -1;
  if (!exitedWell(reap(child))) throw PrinterFailure{unavailable};
}

// Kills lp before its input ends, so that no part of the job is printed.
void SpoolerPrinter::abandonJob() {
  if (child_ < 0) return;
  kill(child_, SIGKILL);
  close(input_);
  input_ = -1;
  reap(child_);
  child_ = -1;
}
