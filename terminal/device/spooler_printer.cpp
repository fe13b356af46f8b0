// The printer reached through the print spooler: a job is piped into `lp`,
// started at its first byte and handed over when the report has ended. lp's
// standard error goes to an unnamed file, so that what it says about a failed
// job can be told once the terminal is given back.

#include "terminal/device/spooler_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "terminal/device/ending_signals.h"
#include "terminal/run_ending.h"
#include "terminal/shown_text.h"

extern char** environ;

namespace {

const char* const unavailable = "Device unavailable";
const char* const ioError = "Device I/O error";
const char* const timedOut = "Device timeout";

constexpr int sliceMs = 10;                   // how often a wait on lp looks at the clock and the signals
constexpr std::size_t errorBytesKept = 4096;  // of what lp says about one job

using Clock = std::chrono::steady_clock;

// The moment milliseconds from now.
Clock::time_point after(int milliseconds) { return Clock::now() + std::chrono::milliseconds(milliseconds); }

// Sleeps for one slice of a wait.
void sleepSlice() {
  struct timespec pause = {0, sliceMs * 1'000'000L};
  nanosleep(&pause, nullptr);
}

// Waits for child to end, through interruptions; its wait status, or -1.
int reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Kills lp together with anything it started (it leads its own process
// group), so that a wrapper script's children do not outlive the job.
void killGroup(pid_t child) {
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
}

// Kills child and waits for it, so that it leaves no zombie.
void killAndReap(pid_t child) {
  killGroup(child);
  reap(child);
}

constexpr int stillRunning = -1;
constexpr int lostChild = -2;  // cannot be waited for: its status is unknown

// Waits until child has ended or the deadline passes (or an ending signal
// arrives); its wait status, stillRunning or lostChild.
int reapBy(pid_t child, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return lostChild;
    if (pendingEndingSignal() != 0 || Clock::now() >= deadline) return stillRunning;
    sleepSlice();
  }
}

// True when lp ended by itself with status 0: it has taken the job.
bool exitedWell(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Makes sure that the end of lp leaves a status to wait for: a SIGCHLD that
// this program inherited as ignored would have the system discard it.
void keepChildStatuses() {
  struct sigaction current = {};
  if (sigaction(SIGCHLD, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGCHLD, &standard, nullptr);
}

// Starts `lp -t title` from the PATH with the read end of a new pipe as its
// standard input, /dev/null as its output and errors, when it can be made, as
// its standard error; sets child and input. Gives 0, or the error number of
// the failed start.
int startSpooler(pid_t& child, int& input, int errors, std::string_view title) {
  keepChildStatuses();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors >= 0 ? errors : STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // lp gets the default signal actions and mask, not the ones of this program
  // (which ignores SIGPIPE and SIGXFSZ).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&defaults, signal);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noMask);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::string name = "lp", titleOption = "-t", titleText(title);
  char* arguments[] = {name.data(), titleOption.data(), titleText.data(), nullptr};
  if (title.empty()) arguments[1] = nullptr;
  pid_t started = -1;
  int failed = posix_spawnp(&started, "lp", &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (failed != 0) {
    close(ends[1]);
    return failed;
  }
  // The program never blocks on lp beyond its timeout.
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  child = started;
  input = ends[1];
  return 0;
}

// line without its trailing blanks, as a message shows it, so that nothing lp
// says can work on the user's terminal.
std::string cleanLine(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return shownText(line);
}

// Adds trouble to troubles unless it is there already.
void addTrouble(std::vector<std::string>& troubles, const std::string& trouble) {
  for (const std::string& kept : troubles) {
    if (kept == trouble) return;
  }
  troubles.push_back(trouble);
}

}  // namespace

SpoolerPrinter::SpoolerPrinter() {
  const char* charset = std::getenv(printerCharsetVariable);
  if (charset != nullptr && (strcasecmp(charset, "cp437") == 0 || strcasecmp(charset, "ibm437") == 0)) {
    takes_ = PrinterCharacters::codePage437;
  }
}

SpoolerPrinter::~SpoolerPrinter() { abandonJob(); }

void SpoolerPrinter::write(std::string_view bytes, std::string_view jobTitle) {
  if (bytes.empty()) return;
  if (child_ < 0) {
    dropErrors();
    errors_ = memfd_create("lp-errors", MFD_CLOEXEC);
    if (int error = startSpooler(child_, input_, errors_, jobTitle)) {
      dropErrors();
      const std::string reason = std::string("lp: ") + std::strerror(error);
      addTrouble(troubles_, std::string(unavailable) + ": " + reason);
      throw PrinterFailure{unavailable, reason};
    }
  }
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  Clock::time_point deadline = after(answerTimeoutMs);
  while (left > 0) {
    ssize_t written = ::write(input_, next, left);
    if (written >= 0) {
      next += written;
      left -= static_cast<std::size_t>(written);
      deadline = after(answerTimeoutMs);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (int signal = pendingEndingSignal()) {
        abandonJob();
        throw RunInterrupted{signal};
      }
      if (Clock::now() >= deadline) {
        stopLp();
        throw PrinterFailure{timedOut, keepTroubles(timedOut)};
      }
      struct pollfd room = {input_, POLLOUT, 0};
      poll(&room, 1, sliceMs);
      continue;
    }

    if (errno != EPIPE) {
      stopLp();
      throw PrinterFailure{ioError, keepTroubles(ioError)};
    }
    // lp has closed its input: it is ending, and its status tells why.
    close(input_);
    input_ = -1;
    pid_t child = child_;
    child_ = -1;
    int status = reapBy(child, after(1000));
    if (status == stillRunning) killAndReap(child);
    bool refused = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0;
    const char* message = refused ? unavailable : ioError;
    throw PrinterFailure{message, keepTroubles(message)};
  }
}

void SpoolerPrinter::endJob() {
  if (child_ < 0) return;
  close(input_);
  input_ = -1;
  pid_t child = child_;
  child_ = -1;
  int status = reapBy(child, after(answerTimeoutMs));
  if (status == lostChild || (status >= 0 && !exitedWell(status))) {
    throw PrinterFailure{unavailable, keepTroubles(unavailable)};
  }
  if (status >= 0) {
    dropErrors();
    return;
  }
  killAndReap(child);
  if (int signal = pendingEndingSignal()) {
    dropErrors();
    throw RunInterrupted{signal};
  }
  throw PrinterFailure{timedOut, keepTroubles(timedOut)};
}

void SpoolerPrinter::abandonJob() {
  stopLp();
  dropErrors();
}

void SpoolerPrinter::stopLp() {
  if (child_ < 0) return;
  killGroup(child_);
  close(input_);
  input_ = -1;
  reap(child_);
  child_ = -1;
}

std::string SpoolerPrinter::keepTroubles(const char* message) {
  if (errors_ < 0) return "";
  std::string said(errorBytesKept, '\0');
  ssize_t got = pread(errors_, said.data(), said.size(), 0);
  said.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  dropErrors();
  std::string_view rest = said;
  std::string first;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string line = cleanLine(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    addTrouble(troubles_, std::string(message) + ": " + line);
    if (first.empty()) first = line;
  }
  return first;
}

void SpoolerPrinter::dropErrors() {
  if (errors_ < 0) return;
  close(errors_);
  errors_ = -1;
}
