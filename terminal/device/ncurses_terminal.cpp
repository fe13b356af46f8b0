#include "terminal/device/ncurses_terminal.h"

// The wide-character part of ncurses: cchar_t, setcchar and get_wch.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/device/ending_signals.h"
#include "terminal/device/terminal_description.h"
#include "terminal/screen_model.h"

namespace {

constexpr int escapeDelayMs = 25;  // unless ESCDELAY gives ncurses one
constexpr int briefDelayMs = 300;
constexpr std::string_view enlargeNotice = "Please enlarge the terminal to 80 x 24";

// The key sequences terminals send for the keys the console knows, beyond
// what the terminal description names: xterm's modified keys, the other
// forms of Home and End, and Esc with a letter for Alt.
struct KeySequence {
  std::string text;
  KeyKind kind;
};

std::vector<KeySequence> extraSequences() {
  std::vector<KeySequence> list = {
      {"\x1b[1;5D", KeyKind::ctrlLeft},  {"\x1b[5D", KeyKind::ctrlLeft},    {"\x1bOd", KeyKind::ctrlLeft},
      {"\x1b[1;5C", KeyKind::ctrlRight}, {"\x1b[5C", KeyKind::ctrlRight},   {"\x1bOc", KeyKind::ctrlRight},
      {"\x1b[1;5F", KeyKind::ctrlEnd},   {"\x1b[4;5~", KeyKind::ctrlEnd},   {"\x1b[8;5~", KeyKind::ctrlEnd},
      {"\x1b[8^", KeyKind::ctrlEnd},     {"\x1b[H", KeyKind::home},         {"\x1bOH", KeyKind::home},
      {"\x1b[1~", KeyKind::home},        {"\x1b[7~", KeyKind::home},        {"\x1b[F", KeyKind::end},
      {"\x1bOF", KeyKind::end},          {"\x1b[4~", KeyKind::end},         {"\x1b[8~", KeyKind::end},
      {"\x1b[2~", KeyKind::insert},      {"\x1b[3~", KeyKind::del},         {"\x1b[A", KeyKind::up},
      {"\x1bOA", KeyKind::up},           {"\x1b[B", KeyKind::down},         {"\x1bOB", KeyKind::down},
      {"\x1b[C", KeyKind::right},        {"\x1bOC", KeyKind::right},        {"\x1b[D", KeyKind::left},
      {"\x1bOD", KeyKind::left},         {"\x1b[5~", KeyKind::otherCursor}, {"\x1b[6~", KeyKind::otherCursor},
      {"\x1bOP", KeyKind::function},     {"\x1bOQ", KeyKind::function},     {"\x1bOR", KeyKind::function},
      {"\x1bOS", KeyKind::function},
  };
  for (int code : {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24}) {
    list.push_back({"\x1b[" + std::to_string(code) + "~", KeyKind::function});
  }
  // Arrows, Home and End with Shift, Alt or Ctrl other than the three the entry knows.
  for (int modifier = 2; modifier <= 8; ++modifier) {
    for (char final : std::string_view("ABCDHF")) {
      if (modifier == 5 && (final == 'C' || final == 'D' || final == 'F')) continue;
      list.push_back({"\x1b[1;" + std::to_string(modifier) + final, KeyKind::otherCursor});
    }
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    list.push_back({std::string("\x1b") + letter, KeyKind::altKey});
    list.push_back({std::string("\x1b") + static_cast<char>(letter - 'a' + 'A'), KeyKind::altKey});
  }
  return list;
}

// The keypad in application mode, which keypad(stdscr, TRUE) asks for: ESC O
// and one byte per key. Its keys type their characters whatever the terminal
// description makes of them (xterm's takes 1, 3, 5, 7 and 9 for the corners
// and the middle of a cursor pad), and many descriptions name none of them.
struct KeypadKey {
  char final;
  Key key;
};

std::vector<KeypadKey> keypadKeys() {
  std::vector<KeypadKey> list = {{'M', plainKey(KeyKind::enter)},
                                 {'I', plainKey(KeyKind::tab)},
                                 {' ', characterKey(' ')},
                                 {'X', characterKey('=')}};
  const std::string_view typed = "*+,-./0123456789";  // ESC O j to ESC O y
  for (size_t i = 0; i < typed.size(); ++i) {
    list.push_back({static_cast<char>('j' + i), characterKey(static_cast<unsigned char>(typed[i]))});
  }
  return list;
}

// Terminal description names of xterm's modified keys, where the terminal has its own forms.
struct NamedKey {
  const char* name;
  KeyKind kind;
};
constexpr NamedKey namedKeys[] = {
    {"kLFT5", KeyKind::ctrlLeft}, {"kRIT5", KeyKind::ctrlRight}, {"kEND5", KeyKind::ctrlEnd}};

// One result of get_wch: a character, or a key code when result is KEY_CODE_YES.
struct Event {
  int result = OK;
  wint_t value = 0;
};

}  // namespace

// What the open terminal keeps: its ncurses screen, the settings to give
// back, the last model shown (for redraws) and the cells last drawn.
struct TerminalState {
  SCREEN* screen = nullptr;
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  termios saved{};
  bool active = false;
  bool stopsTaken = false;  // SIGTSTP is recorded here, its action before kept in stopAction
  struct sigaction stopAction {};
  bool continuesTaken = false;  // SIGCONT likewise, its action before kept in continueAction
  struct sigaction continueAction {};
  // The colour pair of the screen's cells: 0, light grey on blue where the
  // terminal has colours, or 1 where pair 0 cannot be given those colours.
  short screenPair = 0;
  bool utf8 = false;  // the user's character set shows every glyph
  // The cell each byte shows as, in the user's character set; made the first
  // time the byte is drawn, since making all 256 at start-up delays the
  // first screen.
  cchar_t cells[256] = {};
  std::bitset<256> cellMade;
  ScreenModel model{};
  ScreenModel drawn{};           // the cells ncurses holds, valid unless drawWhole
  bool drawWhole = true;         // the next drawing puts every cell anew
  bool keysDefined = false;      // the keypad and the extra key sequences are set up
  bool screenRetaken = false;    // left and taken back once, so that updates go out whole
  std::map<int, Key> extraKeys;  // key codes of the sequences above
  std::deque<Event> pending;     // read past the end of an escape sequence, to be decoded next
};

namespace {

// Registers each extra key sequence with ncurses and remembers its code.
void defineExtraKeys(std::map<int, Key>& extraKeys) {
  int nextCode = KEY_MAX + 1;
  // overrides: the key holds even where the description gives the sequence a standard meaning.
  auto add = [&](const char* text, Key key, bool overrides) {
    int code = key_defined(text);
    if (code > 0) {
      // The terminal description already names it: keep its standard meaning
      // unless it is one of ncurses' extended codes or the key overrides it.
      if (overrides || code > KEY_MAX) extraKeys.insert_or_assign(code, key);
      return;
    }
    if (code < 0) return;                          // clashes with a longer sequence
    while (char* bound = keybound(nextCode, 0)) {  // a code the terminal description uses
      std::free(bound);
      ++nextCode;
    }
    if (define_key(text, nextCode) == OK) extraKeys.emplace(nextCode++, key);
  };
  for (const NamedKey& named : namedKeys) {
    char* text = tigetstr(named.name);
    if (text != nullptr && text != reinterpret_cast<char*>(-1)) add(text, plainKey(named.kind), false);
  }
  for (const KeySequence& sequence : extraSequences()) add(sequence.text.c_str(), plainKey(sequence.kind), false);
  for (const KeypadKey& keypad : keypadKeys()) add((std::string("\x1bO") + keypad.final).c_str(), keypad.key, true);
}

// Lines 1 to 24 hold all the program's output, so 80 x 24 is enough.
bool terminalFits() { return LINES >= textRows && COLS >= screenColumns; }

// The notice when the terminal is too small.
void drawNotice(TerminalState& state) {
  erase();
  mvaddnstr(0, 0, enlargeNotice.data(), std::min<int>(static_cast<int>(enlargeNotice.size()), COLS));
  refresh();
  state.drawWhole = true;  // the notice has covered the screen
}

// The cell that shows byte: its code page 437 glyph where the character set
// is UTF-8; elsewhere ASCII, a blank for 0 and "?" for the rest.
const cchar_t& cellOf(TerminalState& state, unsigned char byte) {
  if (!state.cellMade[byte]) {
    wchar_t glyph[2] = {L'?', 0};
    if (state.utf8) {
      glyph[0] = static_cast<wchar_t>(cp437Glyph(byte));
    } else if (byte >= 32 && byte <= 126) {
      glyph[0] = static_cast<wchar_t>(byte);
    } else if (byte == 0) {
      glyph[0] = L' ';
    }
    setcchar(&state.cells[byte], glyph, A_NORMAL, state.screenPair, nullptr);
    state.cellMade[byte] = true;
  }
  return state.cells[byte];
}

// The ASCII character that byte shows as, or 0 when its glyph lies beyond
// ASCII: in the user's character set, as cellOf has it.
char asciiShown(const TerminalState& state, unsigned char byte) {
  if (byte >= 32 && byte <= 126) return static_cast<char>(byte);  // the same in code page 437
  if (state.utf8) return 0;
  return byte == 0 ? ' ' : '?';
}

// Gives ncurses the model's cells first..last-1 of row (0-based). A run of
// ASCII glyphs, as most are, goes in as 8-bit characters, which ncurses
// stores as they are; wide characters it stores only after asking each one's
// width and rendition, for the same cell.
void putCells(TerminalState& state, int row, int first, int last) {
  const auto& bytes = state.model.cells[row];
  chtype plain[screenColumns];
  int column = first;
  for (; column < last; ++column) {
    const char shown = asciiShown(state, bytes[column]);
    if (shown == 0) break;
    plain[column - first] = static_cast<unsigned char>(shown) | COLOR_PAIR(state.screenPair);
  }
  if (column == last) {
    mvaddchnstr(row, first, plain, last - first);
    return;
  }
  cchar_t line[screenColumns];
  for (column = first; column < last; ++column) line[column - first] = cellOf(state, bytes[column]);
  mvadd_wchnstr(row, first, line, last - first);
}

// Draws the model (or the notice when the terminal is too small) and updates
// the terminal. Only the cells that changed since the last drawing are given
// to ncurses, unless the whole screen is to be drawn anew.
void drawModel(TerminalState& state) {
  if (!terminalFits()) {
    drawNotice(state);
    return;
  }
  const int rows = std::min(LINES, screenRows);
  if (state.drawWhole) erase();  // blanks of pair 0, here and beyond the 80 x 25 screen
  for (int row = 0; row < rows; ++row) {
    const auto& cells = state.model.cells[row];
    auto& drawn = state.drawn.cells[row];
    int first = 0, last = screenColumns;
    if (state.drawWhole) {
      // Erased cells are the screen's blanks already where the screen is pair 0.
      if (state.screenPair == 0) {
        while (first < last && cells[first] == ' ') ++first;
        while (last > first && cells[last - 1] == ' ') --last;
      }
    } else {
      if (cells == drawn) continue;  // most rows, at a typed key
      while (first < last && cells[first] == drawn[first]) ++first;
      while (last > first && cells[last - 1] == drawn[last - 1]) --last;
    }
    if (first < last) putCells(state, row, first, last);
    drawn = cells;
  }
  state.drawWhole = false;
  const int cursorRow = std::clamp(state.model.row, 1, rows);
  const int cursorColumn = std::clamp(state.model.column, 1, screenColumns);
  move(cursorRow - 1, cursorColumn - 1);
  refresh();
}

// Draws everything anew, as after Ctrl+L or a return from the shell.
void redrawWhole(TerminalState& state) {
  clearok(curscr, TRUE);
  state.drawWhole = true;
  drawModel(state);
}

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;

extern "C" void recordStopRequest(int) { stopRequested = 1; }
extern "C" void recordContinue(int) { continued = 1; }

// A SIGTSTP from outside (kill -TSTP, a job-control shell) is recorded and
// acted on at the next look at the keyboard, as Ctrl+Z is. Left to ncurses,
// its own handler would be switched off and on around every screen update,
// two system calls each time. Taken before newterm(), which then leaves
// SIGTSTP alone; one that is ignored stays ignored, as ncurses leaves it.
// SIGCONT is recorded too: after a SIGSTOP, which no program sees, the shell
// has had the terminal in its own mode and written on the screen.
void takeStopRequests(TerminalState& state) {
  struct sigaction record {};
  sigemptyset(&record.sa_mask);
  record.sa_flags = 0;  // no SA_RESTART: a blocking wait for a key must wake up
  record.sa_handler = recordContinue;
  state.continuesTaken = sigaction(SIGCONT, &record, &state.continueAction) == 0;
  record.sa_handler = recordStopRequest;
  if (sigaction(SIGTSTP, nullptr, &state.stopAction) != 0 || state.stopAction.sa_handler != SIG_DFL) return;
  state.stopsTaken = sigaction(SIGTSTP, &record, nullptr) == 0;
}

void giveBackStopRequests(TerminalState& state) {
  if (state.continuesTaken) sigaction(SIGCONT, &state.continueAction, nullptr);
  state.continuesTaken = false;
  if (!state.stopsTaken) return;
  state.stopsTaken = false;
  sigaction(SIGTSTP, &state.stopAction, nullptr);
}

// Runs step with the terminal's output going to a terminal of the same size
// that nothing reads, so that the user's terminal sees nothing of it; false,
// step not run, where no such terminal can be had.
template <typename Step>
bool withOutputUnseen(TerminalState& state, Step step) {
  winsize size{};
  if (ioctl(state.outputFd, TIOCGWINSZ, &size) != 0) return false;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  const int terminal = fcntl(state.outputFd, F_DUPFD_CLOEXEC, 0);
  const bool done = terminal >= 0 && dup2(slave, state.outputFd) >= 0;
  if (done) {
    step();
    dup2(terminal, state.outputFd);
  }
  if (terminal >= 0) close(terminal);
  close(slave);
  close(master);
  return done;
}

// Back from the shell: the terminal in the program's mode again (ncurses sets
// it at the next update), the size it may have taken meanwhile, the whole screen.
void comeBack(TerminalState& state) {
  winsize size{};
  if (ioctl(state.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  redrawWhole(state);
}

void suspendToShell(TerminalState& state);

// A SIGTSTP recorded: the program stops as for Ctrl+Z. A SIGCONT recorded
// without it, after a SIGSTOP: the screen is left where the user does not
// see it (in view where that cannot be) and comes back as from Ctrl+Z, with
// the same bytes. Either way the
// keys typed before it came back are thrown away, as they were when ncurses
// stopped the program itself.
bool stopIfRequested(TerminalState& state) {
  if (stopRequested) {
    stopRequested = 0;
    suspendToShell(state);
  } else if (continued) {
    continued = 0;
    if (!withOutputUnseen(state, [] { endwin(); })) endwin();
    comeBack(state);
  } else {
    return false;
  }
  flushinp();
  state.pending.clear();
  return true;
}

// Ctrl+Z: gives the terminal to the shell, stops, and comes back whole.
void suspendToShell(TerminalState& state) {
  endwin();
  struct sigaction standard {
  }, previous{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &previous);
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, &before);
  raise(SIGTSTP);  // returns on SIGCONT
  continued = 0;   // which is this return's
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &previous, nullptr);
  comeBack(state);
}

// The key for a control character or a typed character.
std::optional<Key> characterKeyFor(wint_t c) {
  switch (c) {
    case 3:
      return plainKey(KeyKind::breakKey);
    case '\r':
    case '\n':
      return plainKey(KeyKind::enter);
    case 8:
    case 127:
      return plainKey(KeyKind::backspace);
    case '\t':
      return plainKey(KeyKind::tab);
    case 27:
      return plainKey(KeyKind::escape);
  }
  if (c < 32) return plainKey(KeyKind::unknownKey);
  if (c < 127) return characterKey(static_cast<unsigned char>(c));
  // Only printable bytes are typed into entries; the control-code glyphs are not.
  std::optional<unsigned char> byte = cp437Byte(static_cast<char32_t>(c));
  if (byte && *byte >= 128) return characterKey(*byte);
  return plainKey(KeyKind::unknownKey);
}

// The key for an ncurses key code.
Key functionKeyFor(const TerminalState& state, int code) {
  if (auto extra = state.extraKeys.find(code); extra != state.extraKeys.end()) return extra->second;
  if (code >= KEY_F(1) && code <= KEY_F(63)) return plainKey(KeyKind::function);
  switch (code) {
    case KEY_ENTER:
      return plainKey(KeyKind::enter);
    case KEY_BACKSPACE:
      return plainKey(KeyKind::backspace);
    case KEY_DC:
      return plainKey(KeyKind::del);
    case KEY_IC:
      return plainKey(KeyKind::insert);
    case KEY_LEFT:
      return plainKey(KeyKind::left);
    case KEY_RIGHT:
      return plainKey(KeyKind::right);
    case KEY_UP:
      return plainKey(KeyKind::up);
    case KEY_DOWN:
      return plainKey(KeyKind::down);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return plainKey(KeyKind::home);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return plainKey(KeyKind::end);
    case KEY_PPAGE:
    case KEY_NPAGE:
    case KEY_A3:
    case KEY_B2:
    case KEY_C3:
    case KEY_SLEFT:
    case KEY_SRIGHT:
    case KEY_SR:
    case KEY_SF:
    case KEY_SHOME:
    case KEY_SEND:
      return plainKey(KeyKind::otherCursor);
  }
  return plainKey(KeyKind::unknownKey);
}

// True when the terminal has input waiting to be read (or has hung up).
bool inputWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// The keys are set up after the first frame, where they cost the user
// nothing, or before the first key is decoded if that comes first: a key
// typed ahead waits unread in the terminal until then. keypad() builds
// ncurses' table of the description's keys (and puts the keypad in
// application mode); the extra sequences join it.
void defineKeysOnce(TerminalState& state) {
  if (state.keysDefined) return;
  state.keysDefined = true;
  keypad(stdscr, TRUE);
  defineExtraKeys(state.extraKeys);
}

// The next event: one read past a sequence first, else get_wch waiting up to
// timeoutMs (-1: until a key, a signal or the half second that ends a read).
std::optional<Event> readEvent(TerminalState& state, int timeoutMs) {
  if (!state.pending.empty()) {
    Event event = state.pending.front();
    state.pending.pop_front();
    return event;
  }
  if (!state.keysDefined) {
    if (timeoutMs == 0 && !inputWaiting(state.inputFd)) return std::nullopt;
    defineKeysOnce(state);
  }
  timeout(timeoutMs);
  Event event;
  event.result = get_wch(&event.value);
  if (event.result == ERR) return std::nullopt;
  return event;
}

// Reads the rest of a CSI or SS3 sequence that ncurses does not know: parameter
// and intermediate bytes up to the final byte (0x40 to 0x7E). Anything else
// ends it unread. True when at least one byte followed the introducer.
bool skipSequenceBody(TerminalState& state) {
  bool any = false;
  for (;;) {
    // The terminal sends a sequence at once; a pause as long as Esc's ends it.
    std::optional<Event> next = readEvent(state, get_escdelay());
    if (!next) return any;
    if (next->result == KEY_CODE_YES || next->value < 0x20 || next->value > 0x7E) {
      state.pending.push_front(*next);
      return any;
    }
    any = true;
    if (next->value >= 0x40) return true;
  }
}

// Esc has come from ncurses: it is Esc alone when nothing follows at once.
// Otherwise it is Alt with a key, or a sequence no description names; either
// is a key the entry refuses, taken whole so that no part of it is typed.
Key decodeEscape(TerminalState& state) {
  std::optional<Event> next = readEvent(state, 0);  // ncurses has waited the escape delay already
  if (!next) return plainKey(KeyKind::escape);
  if (next->result == KEY_CODE_YES) {
    if (next->value == KEY_BACKSPACE) return plainKey(KeyKind::altKey);  // a one-byte key
    state.pending.push_front(*next);                                     // a sequence of its own, after a second Esc
    return plainKey(KeyKind::escape);
  }
  switch (next->value) {
    case 27:  // Esc twice: each erases
    case 3:   // Ctrl+C breaks, Ctrl+L and Ctrl+Z act, even right after Esc
    case 12:
    case 26:
      state.pending.push_front(*next);
      return plainKey(KeyKind::escape);
    case '[':
    case 'O':
      // CSI and SS3; alone they are Alt with [ and Alt with Shift+O.
      return plainKey(skipSequenceBody(state) ? KeyKind::unknownKey : KeyKind::altKey);
  }
  return plainKey(KeyKind::altKey);
}

// Decodes one event from get_wch; nothing when the terminal handled it itself.
std::optional<Key> decodeEvent(TerminalState& state, int result, wint_t value) {
  if (result == KEY_CODE_YES) {
    if (value == KEY_RESIZE) {
      // The terminal may have moved or dropped what it showed.
      redrawWhole(state);
      return std::nullopt;
    }
    return functionKeyFor(state, static_cast<int>(value));
  }
  if (value == 12) {  // Ctrl+L
    redrawWhole(state);
    return std::nullopt;
  }
  if (value == 26) {  // Ctrl+Z
    suspendToShell(state);
    return std::nullopt;
  }
  if (value == 27) return decodeEscape(state);
  return characterKeyFor(value);
}

// Until the screen has once been left and taken back, ncurses sends each
// cursor move of an update to the terminal at once, so that a screen change
// goes out in some twenty writes. Left and taken back here, once the first
// frame is out, with what that sends going to a terminal of the same size
// that nothing reads, so that every later update is one write and the user's
// terminal sees exactly the bytes it saw before. Where no such terminal can
// be had, updates keep going out in pieces.
void retakeScreenUnseen(TerminalState& state) {
  state.screenRetaken = true;
  withOutputUnseen(state, [&] {
    endwin();
    refresh();
    // Leaving turned the keypad off for ncurses, which would otherwise turn it on again at the next key.
    if (state.keysDefined) keypad(stdscr, TRUE);
  });
}

// Lets go of an ncurses screen that has shown nothing, with the output it has
// prepared sent nowhere instead of to the terminal open as fd.
void discardScreen(SCREEN* screen, int fd) {
  const int terminal = dup(fd);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (terminal >= 0 && nowhere >= 0 && dup2(nowhere, fd) >= 0) {
    delscreen(screen);
    dup2(terminal, fd);
  }
  if (nowhere >= 0) close(nowhere);
  if (terminal >= 0) close(terminal);
}

// True when the keyboard is gone: hang-up, error, or end of input.
bool inputGone(int fd) {
  pollfd p{fd, POLLIN, 0};
  int ready = poll(&p, 1, 0);
  if (ready <= 0) return false;  // nothing waiting
  if (p.revents & (POLLERR | POLLNVAL)) return true;
  if (!(p.revents & POLLHUP)) return false;  // a key waits: the common case, without a further call
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0) return true;
  // Readable with nothing to read is the end of input.
  return waiting == 0;
}

}  // namespace

std::unique_ptr<NcursesTerminal> NcursesTerminal::open(std::string& whyNot) {
  // Only the character set follows the user's locale: number entry and
  // output keep their own fixed conventions.
  std::setlocale(LC_CTYPE, "");
  auto state = std::make_unique<TerminalState>();
  if (!isatty(state->inputFd) || tcgetattr(state->inputFd, &state->saved) != 0) {
    whyNot = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(state->outputFd)) {
    whyNot = "standard output is not a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    whyNot = "TERM is not set";
    return nullptr;
  }

  // newterm() reads the description and sends nothing yet. A terminal that
  // cannot show the screen (it must be able to place the cursor) is told
  // nothing at all: what ncurses has prepared for it is thrown away.
  takeStopRequests(*state);
  state->screen = newterm(nullptr, stdout, stdin);
  if (state->screen == nullptr || !currentTerminalCanPlaceCursor()) {
    if (state->screen != nullptr) discardScreen(state->screen, state->outputFd);
    tcsetattr(state->inputFd, TCSANOW, &state->saved);
    giveBackStopRequests(*state);
    const char* reason = whyTerminalCannotShowScreen(term, state->outputFd);
    whyNot = reason != nullptr ? reason : "the terminal cannot be set up";
    return nullptr;
  }
  state->active = true;

  raw();  // Ctrl+C, Ctrl+Z and Ctrl+S arrive as keys
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  meta(stdscr, TRUE);
  // ncurses has read ESCDELAY, if the user set it; otherwise Esc alone acts at once.
  const char* escapeDelay = std::getenv("ESCDELAY");
  if (escapeDelay == nullptr || *escapeDelay == '\0') set_escdelay(escapeDelayMs);
  typeahead(-1);  // never hold output back for typed keys
  // The wait for a key sleeps in the read itself, woken by the key or by a
  // signal; half a second without a key ends the read too (VMIN 0, VTIME 5),
  // which bounds a signal that slips in just before it. Kept as ncurses'
  // program mode, which it sets again when the screen comes back.
  termios waiting{};
  if (tcgetattr(state->inputFd, &waiting) == 0) {
    waiting.c_cc[VMIN] = 0;
    waiting.c_cc[VTIME] = 5;
    if (tcsetattr(state->inputFd, TCSANOW, &waiting) == 0) def_prog_mode();
  }

  // NO_COLOR set and not empty: the terminal's own colours, as on a terminal without any.
  const char* noColour = std::getenv("NO_COLOR");
  if ((noColour == nullptr || *noColour == '\0') && has_colors() && start_color() == OK) {
    // The screen's colours as pair 0: the attribute reset that ends every
    // update then finds nothing to change, so a typed character costs one
    // byte. A terminal larger than 80 x 25 shows them beyond the screen too.
    // Where pair 0 cannot have them, a pair of their own, on the terminal's
    // colours beyond the screen.
    if (assume_default_colors(COLOR_WHITE, COLOR_BLUE) != OK && init_pair(1, COLOR_WHITE, COLOR_BLUE) == OK) {
      state->screenPair = 1;
    }
  }
  curs_set(1);

  state->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  screenClear(state->model);

  std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal());
  terminal->state_ = std::move(state);
  return terminal;
}

NcursesTerminal::~NcursesTerminal() { restore(); }

void NcursesTerminal::restore() {
  if (!state_ || !state_->active) return;
  state_->active = false;
  endwin();
  delscreen(state_->screen);
  state_->screen = nullptr;
  tcsetattr(state_->inputFd, TCSADRAIN, &state_->saved);
  giveBackStopRequests(*state_);
}

void NcursesTerminal::show(const ScreenModel& screen) {
  if (!state_->active) return;
  state_->model = screen;
  drawModel(*state_);
  defineKeysOnce(*state_);
  if (!state_->screenRetaken) retakeScreenUnseen(*state_);
}

void NcursesTerminal::bell() {
  if (!state_->active) return;
  beep();
}

std::optional<Key> NcursesTerminal::takeTypedKey() {
  if (!state_->active) return plainKey(KeyKind::inputLost);
  for (;;) {
    if (int sig = pendingEndingSignal()) return Key{KeyKind::endingSignal, 0, sig};
    if (stopIfRequested(*state_)) continue;
    // Nothing typed, or the keyboard gone: the wait for a key that follows
    // finds which at once.
    std::optional<Event> event = readEvent(*state_, 0);
    if (!event) return std::nullopt;
    if (std::optional<Key> key = decodeEvent(*state_, event->result, event->value)) return key;
  }
}

Key NcursesTerminal::waitForKey() {
  if (!state_->active) return plainKey(KeyKind::inputLost);
  for (;;) {
    if (int sig = pendingEndingSignal()) return Key{KeyKind::endingSignal, 0, sig};
    if (stopIfRequested(*state_)) continue;
    // Sleeps in the read until a key, a signal (resize, ending, stop) or half a second.
    if (std::optional<Event> event = readEvent(*state_, -1)) {
      if (std::optional<Key> key = decodeEvent(*state_, event->result, event->value)) return *key;
      continue;
    }
    if (inputGone(state_->inputFd)) return plainKey(KeyKind::inputLost);
  }
}

void NcursesTerminal::briefDelay() {
  if (!state_->active) return;
  napms(briefDelayMs);
  flushinp();
  state_->pending.clear();
}
