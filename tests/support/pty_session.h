#pragma once
// A program run in a pseudo-terminal for tests: keys go in as a terminal sends
// them, and what the program writes is read through a terminal emulator, so a
// test sees the screen as the user would.

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

struct PtyOptions {
  std::vector<std::string> argv;  // program and arguments
  std::string directory;          // working directory of the program
  // NAME=value entries added or replacing (TERM defaults to xterm-256color,
  // LANG/LC_ALL to C.UTF-8); an entry NAME without '=' removes NAME.
  std::vector<std::string> environment;
  int rows = 25, columns = 80;
};

// Palette indexes as the emulator reports them (0..255), -1 default.
struct CellColour {
  int foreground = -1, background = -1;
};

struct VTerm;

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);  // forkpty + exec; throws std::runtime_error on failure
  ~PtySession();                                   // kills the program if still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void send(std::string_view bytes);  // as a terminal sends keys ("\r", "\x1b[D", ...)
  bool waitFor(
      std::string_view text,
      int timeoutMs = 10000);       // pumps output until the screen shows text anywhere (blanks of a row's end count)
  void pump(int milliseconds);      // reads and emulates output for that long
  std::string line(int row) const;  // 1-based row as UTF-8, trailing blanks removed
  std::string screenText() const;   // all rows joined with '\n'
  CellColour colour(int row, int column) const;  // 1-based
  int cursorRow() const;                         // 1-based
  int cursorColumn() const;                      // 1-based
  void resize(int rows, int columns);            // TIOCSWINSZ + SIGWINCH
  void signal(int sig);
  int pid() const;                      // the program's process id
  int waitExit(int timeoutMs = 10000);  // exit status (128+n when killed by signal n), -1 on timeout
  const std::string& output() const;    // every byte the program wrote
  termios settingsNow() const;          // the pty's current terminal settings
  termios settingsAtStart() const;      // as they were before the program started
  // What a job-control shell does when the program stops: gives the terminal
  // its settings from before the program started (cooked, echoing) and
  // writes text on it, its report and prompt.
  void shellTakesTerminal(std::string_view text);
  // Closes the terminal's master side, as when the user's terminal goes away.
  void closeTerminal();

 private:
  std::string rowText(int row) const;  // 1-based row at full width
  int master_ = -1;
  int slave_ = -1;  // kept open so that the settings can be read at any time
  int pid_ = -1;
  int status_ = -1;  // once the program has been waited for
  int rows_ = 25, columns_ = 80;
  termios atStart_{};
  std::string output_;
  VTerm* vt_ = nullptr;
};

// The environment a program started with these options gets: ours, with the
// terminal defaults above, then the options' entries; "NAME=value" each.
std::vector<std::string> ptyEnvironment(const PtyOptions& options);

// True when two sets of terminal settings agree in every flag, control
// character and speed.
bool sameSettings(const termios& a, const termios& b);
