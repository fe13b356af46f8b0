/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm emulator. The
 * constructor opens the terminal, forks and execs, and throws if any of that fails. Output moves
 * only when pump() runs: it reads the master side, keeps the raw bytes and updates the emulated
 * screen, which the row, colour and cursor queries then look at. waitFor(), waitExit() and send()
 * therefore pump while they wait, both to see progress and to keep the program from stalling on a
 * full terminal. Once the master is closed, input is dropped and pumping just lets time pass.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

// A map holds one value for each name, so a later step replaces an earlier one: first the
// inherited entries, then the terminal defaults, then the options.
std::vector<std::string> ptyEnvironment(const PtyOptions& options) {
  std::map<std::string, std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    auto equals = entry.find('=');
    if (equals == std::string::npos) continue;
    // Only the first '=' splits the entry: A=b=c gives the name A and the value b=c.
    entries[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  // A size in the environment would override the pty's own.
  entries.erase("LINES");
  entries.erase("COLUMNS");
  entries["TERM"] = "xterm-256color";
  entries["LANG"] = "C.UTF-8";
  entries["LC_ALL"] = "C.UTF-8";
  std::string_view terminfo = PTY_TERMINFO_DIR;
  if (!terminfo.empty()) entries["TERMINFO_DIRS"] = std::string(terminfo) + ":";  // then the system's
  for (const std::string& entry : options.environment) {
    auto equals = entry.find('=');
    if (equals == std::string::npos) {
      entries.erase(entry);
      continue;
    }
    entries[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : entries) result.push_back(name + "=" + value);
  return result;
}

namespace {

using Clock = std::chrono::steady_clock;

// Encodes one code point: U+00E9 becomes C3 A9, since E9 >> 6 is 3 and E9 & 3F is 29; U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The emulator's answers to the program's queries go back as typed input.
void answerProgram(const char* bytes, size_t length, void* user) {
  int master = *static_cast<int*>(user);
  if (master < 0) return;
  while (length > 0) {
    ssize_t n = write(master, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// A program that has ended gives 0 or more, which leaves a negative status_ free to mean that it
// has not been waited for yet.
int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

PtySession::PtySession(const PtyOptions& options) : rows_(options.rows), columns_(options.columns) {
  // Checked before anything is opened. The destructor does not run when a constructor throws, so
  // each later failure has to close its descriptors itself.
  if (options.argv.empty()) throw std::runtime_error("PtySession: no program given");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  // Keeps programs started later from inheriting the master, which would hold the terminal open
  // after closeTerminal().
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so that the program cannot have changed the settings yet.
  tcgetattr(slave_, &atStart_);

  // Everything the child needs is built before fork, so that the child only
  // calls async-signal-safe functions.
  std::vector<std::string> env = ptyEnvironment(options);
  std::vector<char*> envp;
  // The pointers refer to the strings in env, which must stay unchanged until the exec; the same
  // holds for args below.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argvp;
  for (std::string& a : args) argvp.push_back(a.data());
  argvp.push_back(nullptr);
  std::string directory = options.directory;

  // The child reports a failed exec through this pipe; it closes unused on success.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(master_);
    close(slave_);
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  int childSlave = dup(slave_);
  pid_t pid = fork();
  if (pid < 0) {
    // The close() calls may overwrite errno, so it is saved first.
    int error = errno;
    close(report[0]);
    close(report[1]);
    close(childSlave);
    close(master_);
    close(slave_);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  if (pid == 0) {
    close(report[0]);
    close(master_);
    close(slave_);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals stay so across an exec. Without this reset the program could
    // start deaf to SIGINT or SIGTERM because of how the test runner was set up.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH}) ::signal(sig, SIG_DFL);
    int error = 0;
    // login_tty() starts a new session with the slave as its controlling terminal and as standard
    // input, output and error. A later step runs only if the earlier ones worked, so error holds
    // the first failure.
    if (login_tty(childSlave) != 0) error = errno;
    if (error == 0 && !directory.empty() && chdir(directory.c_str()) != 0) error = errno;
    if (error == 0) {
      execve(argvp[0], argvp.data(), envp.data());
      error = errno;
    }
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    // _exit() skips the exit handlers and buffered output that fork copied from the test process.
    _exit(127);
  }
  // The parent's own write end has to go before the read below, or a successful exec would never
  // show as end of file and the read would hang.
  close(report[1]);
  close(childSlave);
  pid_ = pid;
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // A whole int is the child's errno from a failed start, and the child is reaped here. No bytes
  // at all mean that the exec closed the pipe and the program is running.
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    close(master_);
    close(slave_);
    throw std::runtime_error("cannot start " + options.argv[0] + ": " + std::strerror(error));
  }
  // With a non-blocking master, a write to a full terminal gives EAGAIN, on which send() pumps
  // output and tries again instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  // The callback gets the address of master_, not its value, so that it sees the -1 set by
  // closeTerminal() and drops the answer.
  vterm_output_set_callback(vt_, answerProgram, &master_);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

PtySession::~PtySession() {
  // Once the program has been waited for, its process id may belong to another process, so it must
  // not be signalled any more.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(5);  // the program may be waiting for us to read its output
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::pump(int milliseconds) {
  // The time is kept as a deadline, but data that is ready is read before the clock counts;
  // pump(0) thus takes in whatever is already waiting.
  auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left < 0) left = 0;
    // Sleeping out the time keeps callers that pump in a loop from spinning after the terminal is
    // closed.
    if (master_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(left));
      return;
    }
    pollfd p{master_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    // A hang-up can be reported together with unread output, so POLLIN is looked at first. On a
    // hang-up alone poll() returns at once, hence the short sleeps below.
    if (ready > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        output_.append(buffer, static_cast<size_t>(n));
        vterm_input_write(vt_, buffer, static_cast<size_t>(n));
        continue;  // drain what is there before looking at the clock
      }
    } else if (ready > 0) {
      // Hang-up or error without data: nothing more will come, just wait out the time.
      std::this_thread::sleep_for(std::chrono::milliseconds(left > 10 ? 10 : left));
    }
    if (left == 0) return;
  }
}

bool PtySession::waitFor(std::string_view text, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Rows at full width, so that a text ending in blanks ("Entry? ") is found too.
    std::string shown;
    for (int row = 1; row <= rows_; ++row) shown += rowText(row) + '\n';
    if (shown.find(text) != std::string::npos) return true;
    // Tested after the search, so the screen is looked at once even with a timeout of 0.
    if (Clock::now() >= end) return false;
    pump(20);
  }
}

std::string PtySession::line(int row) const {
  std::string out = rowText(row);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string PtySession::rowText(int row) const {
  std::string out;
  if (row < 1 || row > rows_) return out;
  VTermScreen* screen = vterm_obtain_screen(vt_);
  for (int column = 0; column < columns_;) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
    // The emulator marks an empty cell with a zero character; a space keeps the row at full width.
    if (cell.chars[0] == 0) {
      out += ' ';
    } else {
      // A cell can hold a base character followed by combining marks.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) appendUtf8(out, cell.chars[i]);
    }
    // A double-width character covers two columns, and the second has no character of its own to
    // add.
    column += cell.width > 0 ? cell.width : 1;
  }
  return out;
}

std::string PtySession::screenText() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += '\n';
    out += line(row);
  }
  return out;
}

CellColour PtySession::colour(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{row - 1, column - 1}, &cell);
  CellColour result;
  // True-colour cells, which a palette program never produces, count as default.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.fg)) result.foreground = cell.fg.indexed.idx;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && VTERM_COLOR_IS_INDEXED(&cell.bg)) result.background = cell.bg.indexed.idx;
  return result;
}

int PtySession::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtySession::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

void PtySession::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size before the kernel is told, so that what the program redraws on
  // SIGWINCH meets a screen of the new size.
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the terminal's foreground group.
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::signal(int sig) {
  if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

int PtySession::pid() const { return pid_; }

int PtySession::waitExit(int timeoutMs) {
  // A child can be waited for only once, so its status is kept for later calls.
  if (status_ >= 0) return status_;
  if (pid_ <= 0) return -1;
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    // WNOHANG makes waitpid() return 0 while the program still runs.
    if (done == pid_) {
      status_ = decodeStatus(status);
      pump(0);  // what it wrote last
      return status_;
    }
    if (Clock::now() >= end) return -1;
    pump(10);  // keeps the program from blocking on a full terminal
  }
}

const std::string& PtySession::output() const { return output_; }

termios PtySession::settingsNow() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

termios PtySession::settingsAtStart() const { return atStart_; }

void PtySession::shellTakesTerminal(std::string_view text) {
  // The settings come first, so that the text is written under them. It passes through the
  // terminal to the master like program output and reaches the emulated screen at the next pump().
  tcsetattr(slave_, TCSANOW, &atStart_);
  while (!text.empty()) {
    ssize_t n = write(slave_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::closeTerminal() {
  if (master_ < 0) return;
  // Output still waiting has to be read now, since it is lost with the master.
  pump(0);
  close(master_);
  master_ = -1;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}
