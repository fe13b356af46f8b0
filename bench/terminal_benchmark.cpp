// Runs the real binwise on an 80 x 25 pseudo-terminal with a 701-item data
// file and prints what a technician feels and what the terminal line carries,
// each figure beside its floor measured in the same run:
// - start to the complete welcome screen, against a static C program that
//   writes the same first frame (compiled here from the bytes binwise wrote);
// - bytes written for the welcome screen and the main menu (against their
//   text alone), for one typed character and for a Backspace; and per screen
//   change over a session, against the least redraw (bench/least_redraw.h);
// - a keystroke's round trip (key in, its echo out) at an entry, keys sent
//   back to back and keys sent as a person types them, with an idle gap,
//   against a raw-mode echo program;
// - the system calls a typed key costs, against the echo program's;
// - the CPU time of a typed key, of a whole listing cycle and of a visit to
//   the entering-and-deleting section, each against a program that replays
//   the same bytes for the same keys (bench/replay_floor.c);
// - the peak resident memory of a whole run, against the static frame writer.
// The timed paths fork, exec and read the terminal directly (bench/raw_pty.h);
// the screens are read once beforehand through a terminal emulator, and every
// timed run is checked to produce exactly those bytes.
// Usage: terminal_benchmark [path to binwise]

#include <sched.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_table.h"
#include "bench/least_redraw.h"
#include "bench/raw_pty.h"
#include "store/inventory_table.h"
#include "tests/support/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int startRuns = 400;         // starts of each program, interleaved
constexpr int settleMs = 3;            // a started program's time to finish and wait, before it is ended
constexpr int keystrokes = 2000;       // timed keystrokes of each program, back to back, interleaved
constexpr int pacedKeystrokes = 1000;  // the same with an idle gap before each key
constexpr auto idleGap = std::chrono::milliseconds(2);  // a person's pace: the program is asleep by then
constexpr int countedKeys = 100;                        // pairs of keys whose system calls are counted
constexpr int cpuRounds = 15;                           // interleaved rounds of CPU time taken, each of ...
constexpr int cpuKeysPerRound = 30;                     // ... this many pairs of typed keys, or ...
constexpr int cpuCyclesPerRound = 4;                    // ... this many listing cycles or section visits
const std::string menuPrompt = "enter number?";
const std::string functionKey = "\x1bOP";  // F1: ends a pause, ignored by an entry

// Keys that go round from the main menu back to it, and what each one writes.
struct Cycle {
  const char* name;
  std::vector<std::string> keys;
  std::vector<std::string> answers;  // as read through the emulator
  std::vector<ScreenImage> images;   // the screen after each key
};

// The main menu: the stock report listing all items, the hard-copy question
// answered n, and the empty entry back.
Cycle listingCycle() { return {"listing", {"1", "\r", "L", "I", "S", "T", "\r", "n", "\r"}, {}, {}}; }
// The main menu: the entering-and-deleting section's menu, and back.
Cycle sectionVisit() { return {"section visit", {"2", "\r", "3", "\r"}, {}, {}}; }
// The section's entry, which tells that the table is full and waits for a key (F1).
Cycle fullTable() { return {"full table", {"2", "\r", "1", "\r", functionKey}, {}, {}}; }
// The update section's menu, and back.
Cycle updateVisit() { return {"update menu", {"3", "\r", "5", "\r"}, {}, {}}; }
// The two about pages, each ended by F1, which the main menu's entry then ignores.
Cycle aboutPages() { return {"about pages", {"5", "\r", functionKey, functionKey}, {}, {}}; }
// A character typed at the main menu's entry and erased.
Cycle typedKeys() { return {"typed keys", {"6", "\x7f"}, {}, {}}; }

// What the first screens put on the line, read through the emulator.
struct ScreenBytes {
  std::string welcome, menu;
  std::size_t welcomeText = 0, menuText = 0;  // the screens' text alone, line ends included
  std::vector<std::string> welcomeLines;      // lines 1 to 24 of the welcome screen, as UTF-8
  int cursorRow = 1, cursorColumn = 1;        // where the welcome screen leaves the cursor
  std::vector<Cycle> cycles;                  // typed keys first
};

// The bytes of the screen's text: each line up to its last non-blank, with a
// line end (CR LF) between lines.
std::size_t textBytes(const PtySession& session) {
  std::size_t bytes = 0;
  int lastUsed = 0;
  for (int row = 1; row <= 25; ++row) {
    if (!session.line(row).empty()) lastUsed = row;
  }
  for (int row = 1; row <= lastUsed; ++row) bytes += session.line(row).size() + (row < lastUsed ? 2 : 0);
  return bytes;
}

// The emulator's screen, a cell at a time.
ScreenImage imageOf(const PtySession& session) {
  ScreenImage image;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = session.line(row);
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      cells.push_back(text.substr(i, length));
      i += length;
    }
    cells.resize(80, " ");
    image.cells.push_back(cells);
  }
  image.row = session.cursorRow();
  image.column = session.cursorColumn();
  return image;
}

// Pumps until no output has come for quietMs.
void settle(PtySession& session, int quietMs = 200) {
  std::size_t before;
  do {
    before = session.output().size();
    session.pump(quietMs);
  } while (session.output().size() != before);
}

[[noreturn]] void fail(const std::string& what, const PtySession& session) {
  throw std::runtime_error(what + "; the screen shows:\n" + session.screenText());
}

// Start, welcome screen, F1, main menu; then each cycle twice, the second
// time recorded; then the quit.
ScreenBytes readScreens(const std::string& binary, const std::string& directory) {
  PtyOptions options;
  options.argv = {binary};
  options.directory = directory;
  PtySession session(options);
  ScreenBytes bytes;
  if (!session.waitFor("push a key")) fail("no welcome screen", session);
  settle(session);
  bytes.welcome = session.output();
  bytes.welcomeText = textBytes(session);
  for (int row = 1; row <= 24; ++row) bytes.welcomeLines.push_back(session.line(row));
  bytes.cursorRow = session.cursorRow();
  bytes.cursorColumn = session.cursorColumn();

  session.send(functionKey);
  if (!session.waitFor(menuPrompt)) fail("no main menu", session);
  settle(session);
  bytes.menu = session.output().substr(bytes.welcome.size());
  bytes.menuText = textBytes(session);

  bytes.cycles = {typedKeys(), sectionVisit(), listingCycle(), fullTable(), updateVisit(), aboutPages()};
  for (Cycle& cycle : bytes.cycles) {
    for (int round = 0; round < 2; ++round) {
      cycle.answers.clear();
      cycle.images.clear();
      for (const std::string& key : cycle.keys) {
        const std::size_t before = session.output().size();
        session.send(key);
        settle(session, 60);
        cycle.answers.push_back(session.output().substr(before));
        cycle.images.push_back(imageOf(session));
      }
      if (session.screenText().find(menuPrompt) == std::string::npos) {
        fail(std::string("the ") + cycle.name + " did not end at the main menu", session);
      }
    }
  }
  session.send("6\r");
  if (session.waitExit() != 0) fail("the run did not end by quitting", session);
  return bytes;
}

// Writes a C program that writes frame to its terminal and waits, and links it statically.
std::string buildFrameWriter(const std::string& frame, const std::string& directory) {
  const std::string source = directory + "/frame_floor.c";
  const std::string program = directory + "/frame_floor";
  {
    std::ofstream out(source);
    out << "/* Writes one frame to its terminal, then waits to be killed. */\n"
           "#include <unistd.h>\n"
           "static const unsigned char frame[] = {";
    for (std::size_t i = 0; i < frame.size(); ++i) {
      out << (i % 24 == 0 ? "\n  " : "") << static_cast<int>(static_cast<unsigned char>(frame[i])) << ",";
    }
    out << "\n};\n"
           "int main(void) {\n"
           "  const unsigned char* p = frame;\n"
           "  size_t left = sizeof frame;\n"
           "  while (left > 0) {\n"
           "    ssize_t n = write(1, p, left);\n"
           "    if (n <= 0) return 1;\n"
           "    p += n;\n"
           "    left -= (size_t)n;\n"
           "  }\n"
           "  for (;;) pause();\n"
           "}\n";
  }
  const std::string command =
      std::string("'") + BENCH_C_COMPILER + "' -O2 -static -o '" + program + "' '" + source + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot build the frame writer: " + command);
  return program;
}

// A C string literal holding text.
std::string cLiteral(const std::string& text) {
  std::string out = "\"";
  char escape[8];
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out + "\"";
}

// Writes a C program that sets ncurses up as binwise does and draws the
// same lines with it, then waits; links it statically. Empty when ncurses'
// archives are not there to link.
std::string buildNcursesReference(const ScreenBytes& screens, const std::string& directory) {
  const std::string source = directory + "/ncurses_reference.c";
  const std::string program = directory + "/ncurses_reference";
  {
    std::ofstream out(source);
    out << "/* The welcome screen's lines through ncurses alone, set up as binwise sets it up. */\n"
           "#define _XOPEN_SOURCE 700\n"
           "#define NCURSES_WIDECHAR 1\n"
           "#include <curses.h>\n"
           "#include <locale.h>\n"
           "#include <unistd.h>\n"
           "static const char* const lines[] = {\n";
    for (const std::string& line : screens.welcomeLines) out << "  " << cLiteral(line) << ",\n";
    out << "};\n"
           "int main(void) {\n"
           "  setlocale(LC_CTYPE, \"\");\n"
           "  if (newterm(NULL, stdout, stdin) == NULL) return 1;\n"
           "  raw(); noecho(); nonl(); intrflush(stdscr, FALSE); meta(stdscr, TRUE);\n"
           "  set_escdelay(25); typeahead(-1);\n"
           "  if (has_colors() && start_color() == OK) assume_default_colors(COLOR_WHITE, COLOR_BLUE);\n"
           "  curs_set(1);\n"
           "  for (unsigned i = 0; i < sizeof lines / sizeof *lines; ++i) mvaddstr((int)i, 0, lines[i]);\n"
           "  move("
        << screens.cursorRow - 1 << ", " << screens.cursorColumn - 1
        << ");\n"
           "  refresh();\n"
           "  keypad(stdscr, TRUE);\n"
           "  for (;;) pause();\n"
           "}\n";
  }
  const std::string command = std::string("'") + BENCH_C_COMPILER + "' -O2 -static -o '" + program + "' '" + source +
                              "' -lncursesw -ltinfo 2>/dev/null";
  return std::system(command.c_str()) == 0 ? program : "";
}

// The replay program's script for a cycle: each key and its answer.
std::string writeReplayScript(const Cycle& cycle, const std::string& directory) {
  const std::string path = directory + "/replay-" + std::to_string(std::hash<std::string>{}(cycle.name));
  std::ofstream out(path, std::ios::binary);
  auto put = [&](const std::string& bytes) {
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    out.write(reinterpret_cast<const char*>(&length), sizeof length);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  for (std::size_t i = 0; i < cycle.keys.size(); ++i) {
    put(cycle.keys[i]);
    put(cycle.answers[i]);
  }
  return path;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Time from the fork to the last byte of frame; checks that the bytes are the
// frame. The terminal is opened before the clock starts.
double timeStart(const PreparedStart& start, const std::string& frame, long* peakKilobytes = nullptr) {
  const OpenedPty opened = openPty(start);
  const Clock::time_point begin = Clock::now();
  RawPty pty = startOnPty(opened, start);
  std::string got;
  const bool complete = readBytes(pty, frame.size(), got);
  const double elapsed = microsecondsSince(begin);
  // Ended once it waits for a key, as a user's program would: ending it at
  // work leaves the kernel cleaning up while the next start runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  if (peakKilobytes) *peakKilobytes = residentPeakKilobytes(pty.pid);
  finishOnPty(pty, true);
  if (!complete || got != frame) {
    throw std::runtime_error(start.argv[0] + ": the first frame differs from the one read through the emulator (" +
                             std::to_string(got.size()) + " of " + std::to_string(frame.size()) + " bytes)");
  }
  return elapsed;
}

// One key: in, until its answer has come out in full; checks the answer.
double timeKey(const RawPty& pty, const std::string& key, const std::string& answer) {
  std::string got;
  const Clock::time_point begin = Clock::now();
  typeBytes(pty, key);
  const bool complete = readBytes(pty, answer.size(), got);
  const double elapsed = microsecondsSince(begin);
  if (!complete || got != answer) {
    throw std::runtime_error("the answer to a key differs from the one read through the emulator (" +
                             std::to_string(got.size()) + " of " + std::to_string(answer.size()) + " bytes)");
  }
  return elapsed;
}

// Every key of a cycle once, each after an idle gap.
void runCycle(const RawPty& pty, const Cycle& cycle) {
  for (std::size_t i = 0; i < cycle.keys.size(); ++i) {
    std::this_thread::sleep_for(idleGap);
    timeKey(pty, cycle.keys[i], cycle.answers[i]);
  }
}

// Waits until the program on pty has put its terminal in raw mode.
void waitForRawMode(const RawPty& pty) {
  for (int waited = 0; waited < 5000; ++waited) {
    termios settings{};
    if (tcgetattr(pty.master, &settings) == 0 && !(settings.c_lflag & ICANON)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  throw std::runtime_error("the program did not put its terminal in raw mode");
}

// binwise started and brought to its main menu's entry.
RawPty binwiseAtMenu(const PreparedStart& binwise, const ScreenBytes& screens) {
  RawPty program = startOnPty(binwise);
  std::string ignored;
  if (!readBytes(program, screens.welcome.size(), ignored)) throw std::runtime_error("no welcome screen");
  typeBytes(program, functionKey);
  if (!readBytes(program, screens.menu.size(), ignored)) throw std::runtime_error("no main menu");
  return program;
}

// The idle time of each processor so far, in clock ticks, from /proc/stat.
std::vector<long long> idleTicks() {
  std::ifstream stat("/proc/stat");
  std::vector<long long> idle;
  for (std::string line; std::getline(stat, line);) {
    if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] == ' ') continue;
    long long user, nice, system, idleTime;
    int cpu;
    if (std::sscanf(line.c_str(), "cpu%d %lld %lld %lld %lld", &cpu, &user, &nice, &system, &idleTime) != 5) continue;
    if (cpu >= static_cast<int>(idle.size())) idle.resize(cpu + 1, -1);
    idle[cpu] = idleTime;
  }
  return idle;
}

// The processor, among those this process may use, that was idle longest over the last 200 ms.
int idlestProcessor() {
  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  const std::vector<long long> before = idleTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<long long> after = idleTicks();
  int best = sched_getcpu();
  long long most = -1;
  for (std::size_t cpu = 0; cpu < after.size() && cpu < before.size(); ++cpu) {
    if (!CPU_ISSET(cpu, &allowed) || before[cpu] < 0 || after[cpu] - before[cpu] <= most) continue;
    most = after[cpu] - before[cpu];
    best = static_cast<int>(cpu);
  }
  return best;
}

// While it lives, this process, the program pid and the children started
// meanwhile run on the one processor that the machine's other work left
// idlest.
class SharedProcessor {
 public:
  explicit SharedProcessor(pid_t pid) : pid_(pid) {
    sched_getaffinity(0, sizeof self_, &self_);
    sched_getaffinity(pid, sizeof other_, &other_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(idlestProcessor(), &one);
    sched_setaffinity(0, sizeof one, &one);
    sched_setaffinity(pid, sizeof one, &one);
  }
  ~SharedProcessor() {
    sched_setaffinity(0, sizeof self_, &self_);
    sched_setaffinity(pid_, sizeof other_, &other_);
  }
  SharedProcessor(const SharedProcessor&) = delete;
  SharedProcessor& operator=(const SharedProcessor&) = delete;

 private:
  pid_t pid_;
  cpu_set_t self_, other_;
};

// The CPU time that count rounds of a cycle take.
double cpuOfCycles(const RawPty& pty, const Cycle& cycle, int count) {
  std::this_thread::sleep_for(idleGap);
  const double before = cpuMicroseconds(pty);
  for (int i = 0; i < count; ++i) runCycle(pty, cycle);
  std::this_thread::sleep_for(idleGap);
  const double after = cpuMicroseconds(pty);
  if (before < 0 || after < 0) throw std::runtime_error("cannot read a program's CPU time");
  return after - before;
}

// The CPU time of one round of a cycle in binwise and in the replay of its
// bytes: medians over interleaved rounds of perRound cycles, after two that
// warm the caches.
struct CpuFigures {
  double binwise = 0, replay = 0;
};

CpuFigures cpuAgainstReplay(const RawPty& program, const PreparedStart& replay, const Cycle& cycle,
                            const std::string& directory, int rounds, int perRound) {
  // On one processor, the harness with both programs: the machine's other
  // work, which moves them about otherwise, disturbs their CPU times least.
  const SharedProcessor shared(program.pid);
  PreparedStart start = replay;
  start.argv.push_back(writeReplayScript(cycle, directory));
  RawPty replayer = startOnPty(start);
  waitForRawMode(replayer);
  std::vector<double> binwise, replayed;
  for (int i = 0; i < 2; ++i) {
    runCycle(program, cycle);
    runCycle(replayer, cycle);
  }
  for (int round = 0; round < rounds; ++round) {
    binwise.push_back(cpuOfCycles(program, cycle, perRound) / perRound);
    replayed.push_back(cpuOfCycles(replayer, cycle, perRound) / perRound);
  }
  finishOnPty(replayer, true);
  return {median(binwise), median(replayed)};
}

// System calls per key of the typed-keys cycle, with the main breakdown.
struct CallCount {
  double perKey = 0;
  std::string breakdown;  // "1.00 read, 1.00 write"
};

CallCount countCalls(TracedProgram& traced, const Cycle& typed) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<long> before = traced.counts();
  for (int i = 0; i < countedKeys; ++i) runCycle(traced.pty(), typed);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<long> after = traced.counts();
  const double keys = static_cast<double>(countedKeys * typed.keys.size());
  CallCount count;
  std::vector<std::pair<double, std::string>> named;
  for (std::size_t n = 0; n < after.size(); ++n) {
    const double perKey = static_cast<double>(after[n] - before[n]) / keys;
    if (perKey == 0) continue;
    count.perKey += perKey;
    named.emplace_back(perKey, systemCallName(n));
  }
  std::sort(named.rbegin(), named.rend());
  for (const auto& [perKey, name] : named) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%.2f %s", count.breakdown.empty() ? "" : ", ", perKey, name.c_str());
    count.breakdown += text;
  }
  return count;
}

// Bytes written against the least redraw over every key of the recorded cycles.
struct SessionBytes {
  std::size_t changes = 0, written = 0, least = 0;
};

SessionBytes sessionBytes(const ScreenBytes& screens) {
  SessionBytes total;
  for (const Cycle& cycle : screens.cycles) {
    // Each cycle starts and ends at the main menu, so its last image is the one before its first key.
    ScreenImage before = cycle.images.back();
    for (std::size_t i = 0; i < cycle.keys.size(); ++i) {
      if (!cycle.answers[i].empty()) {
        ++total.changes;
        total.written += cycle.answers[i].size();
        total.least += leastRedrawBytes(before, cycle.images[i]);
      }
      before = cycle.images[i];
    }
  }
  return total;
}

// A line of the table: the figure, its floor, their ratio where it means something, the goal.
void printRow(const char* measure, const std::string& figure, const std::string& floor, const std::string& ratio,
              const std::string& goal, bool met) {
  std::printf("  %-46s %12s %12s %7s   %-16s %s\n", measure, figure.c_str(), floor.c_str(), ratio.c_str(), goal.c_str(),
              goal.empty() ? ""
              : met        ? "met"
                           : "NOT MET");
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

const Cycle& cycleNamed(const ScreenBytes& screens, const char* name) {
  for (const Cycle& cycle : screens.cycles) {
    if (std::string(cycle.name) == name) return cycle;
  }
  throw std::logic_error(std::string("no cycle ") + name);
}

}  // namespace

int main(int argc, char** argv) {
  // The program starts in the scratch directory, so its path must not be relative.
  const std::string binary = std::filesystem::absolute(argc > 1 ? argv[1] : BINWISE_BINARY).string();
  const std::string directory = makeScratchDirectory("terminal-bench");
  fillFullTable();
  saveTableIn(directory);

  int status = 0;
  try {
    const ScreenBytes screens = readScreens(binary, directory);
    const std::string frameWriter = buildFrameWriter(screens.welcome, directory);
    const std::string reference = buildNcursesReference(screens, directory);
    const Cycle& typed = cycleNamed(screens, "typed keys");

    PreparedStart binwise;
    binwise.argv = {binary};
    binwise.environment = ptyEnvironment(PtyOptions{});
    binwise.directory = directory;
    PreparedStart floor = binwise;
    floor.argv = {frameWriter};
    PreparedStart echo = binwise;
    echo.argv = {BENCH_ECHO_FLOOR};
    PreparedStart replay = binwise;
    replay.argv = {BENCH_REPLAY_FLOOR};
    PreparedStart ncursesAlone = binwise;
    ncursesAlone.argv = {reference};
    // The reference's own first frame: everything it writes before it waits.
    std::string referenceFrame;
    if (!reference.empty()) {
      RawPty pty = startOnPty(ncursesAlone);
      readUntilQuiet(pty, referenceFrame, 300);
      finishOnPty(pty, true);
    }

    // Starts, interleaved so that the machine's moods fall on all alike. Each
    // takes every place in the round in turn: a start right after another
    // program's measures differently from one after its own.
    std::vector<double> binwiseStarts, floorStarts, referenceStarts;
    long floorPeak = 0;
    const int programs = referenceFrame.empty() ? 2 : 3;
    auto runOne = [&](int which) {
      long peak = 0;
      switch (which) {
        case 0:
          binwiseStarts.push_back(timeStart(binwise, screens.welcome));
          break;
        case 1:
          floorStarts.push_back(timeStart(floor, screens.welcome, &peak));
          floorPeak = std::max(floorPeak, peak);
          break;
        case 2:
          referenceStarts.push_back(timeStart(ncursesAlone, referenceFrame));
          break;
      }
    };
    for (int i = 0; i < 5; ++i) {  // warms the caches of all
      for (int which = 0; which < programs; ++which) runOne(which);
    }
    binwiseStarts.clear();
    floorStarts.clear();
    referenceStarts.clear();
    for (int i = 0; i < startRuns; ++i) {
      for (int place = 0; place < programs; ++place) runOne((i + place) % programs);
    }

    // Keystrokes at the main menu's entry: 6, then Backspace, again and
    // again; back to back, then with an idle gap before each key.
    RawPty program = binwiseAtMenu(binwise, screens);
    RawPty echoer = startOnPty(echo);
    waitForRawMode(echoer);
    std::vector<double> binwiseKeys, echoKeys, binwisePaced, echoPaced;
    for (int i = 0; i < keystrokes; ++i) {
      binwiseKeys.push_back(timeKey(program, typed.keys[0], typed.answers[0]));
      timeKey(program, typed.keys[1], typed.answers[1]);
      echoKeys.push_back(timeKey(echoer, "6", "6"));
    }
    for (int i = 0; i < pacedKeystrokes; ++i) {
      std::this_thread::sleep_for(idleGap);
      binwisePaced.push_back(timeKey(program, typed.keys[0], typed.answers[0]));
      std::this_thread::sleep_for(idleGap);
      timeKey(program, typed.keys[1], typed.answers[1]);
      std::this_thread::sleep_for(idleGap);
      echoPaced.push_back(timeKey(echoer, "6", "6"));
    }
    finishOnPty(echoer, true);

    // CPU time: typed keys, a listing cycle and a section visit, each against its replay.
    const CpuFigures keyCpu = cpuAgainstReplay(program, replay, typed, directory, cpuRounds, cpuKeysPerRound);
    // The first visit sorts the table, which the listing then shows in part-number order, as it was recorded.
    const CpuFigures visitCpu = cpuAgainstReplay(program, replay, cycleNamed(screens, "section visit"), directory,
                                                 cpuRounds, cpuCyclesPerRound);
    const CpuFigures listingCpu =
        cpuAgainstReplay(program, replay, cycleNamed(screens, "listing"), directory, cpuRounds, cpuCyclesPerRound);
    finishOnPty(program, true);

    // Under ptrace: the system calls per typed key, binwise's and the echo
    // program's, and the peak memory of a whole run (load, welcome screen,
    // menu, quit with the save), read as it ends.
    CallCount calls, callsFloor;
    long peakKilobytes = 0;
    std::string untraced;
    try {
      TracedProgram tracedBinwise(binwise);
      std::string ignored;
      if (!readBytes(tracedBinwise.pty(), screens.welcome.size(), ignored)) throw std::runtime_error("no welcome");
      typeBytes(tracedBinwise.pty(), functionKey);
      if (!readBytes(tracedBinwise.pty(), screens.menu.size(), ignored)) throw std::runtime_error("no main menu");
      calls = countCalls(tracedBinwise, typed);
      typeBytes(tracedBinwise.pty(), "6\r");
      if (tracedBinwise.waitExit() != 0) throw std::runtime_error("the measured run did not end by quitting");
      peakKilobytes = tracedBinwise.peakKilobytes();
      TracedProgram tracedEcho(echo);
      waitForRawMode(tracedEcho.pty());
      Cycle echoed = typed;
      echoed.answers = echoed.keys;
      callsFloor = countCalls(tracedEcho, echoed);
    } catch (const std::runtime_error& refused) {
      untraced = refused.what();
    }

    const SessionBytes session = sessionBytes(screens);
    const double start = median(binwiseStarts) / 1000, startFloor = median(floorStarts) / 1000;
    const double key = median(binwiseKeys), keyFloor = median(echoKeys);
    const double paced = median(binwisePaced), pacedFloor = median(echoPaced);
    const double peak = peakKilobytes / 1024.0, peakFloor = floorPeak / 1024.0;
    std::printf("binwise (%s, %ju KB) on an 80x25 pseudo-terminal, data file of %d items\n", binary.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(binary) / 1024), tableCapacity);
    std::printf("  %-46s %12s %12s %7s   %-16s\n", "measure", "binwise", "floor", "ratio", "goal");
    printRow("start to the complete welcome screen", format("%.3f ms", start), format("%.3f ms", startFloor),
             format("%.2fx", start / startFloor), "<= 1.45x floor", start <= 1.45 * startFloor);
    if (!referenceStarts.empty()) {
      const double alone = median(referenceStarts) / 1000;
      printRow("  for comparison: the same through ncurses alone", format("%.3f ms", alone),
               format("%.3f ms", startFloor), format("%.2fx", alone / startFloor), "", true);
    }
    printRow("bytes written, welcome screen", std::to_string(screens.welcome.size()),
             std::to_string(screens.welcomeText), "", "", true);
    printRow("bytes written, main menu", std::to_string(screens.menu.size()), std::to_string(screens.menuText), "", "",
             true);
    printRow("bytes written, one typed character", std::to_string(typed.answers[0].size()), "1", "", "<= 2",
             typed.answers[0].size() <= 2);
    printRow("bytes written, one Backspace", std::to_string(typed.answers[1].size()), "3", "", "", true);
    const double perChange = static_cast<double>(session.written) / session.changes;
    const double leastPerChange = static_cast<double>(session.least) / session.changes;
    printRow("bytes per screen change, session below", format("%.1f", perChange), format("%.1f", leastPerChange),
             format("%.3fx", perChange / leastPerChange), "<= 1.10x floor", perChange <= 1.10 * leastPerChange);
    printRow("keystroke round trip, keys 2 ms apart", format("%.1f us", paced), format("%.1f us", pacedFloor),
             format("%.2fx", paced / pacedFloor), "<= 1.10x floor", paced <= 1.10 * pacedFloor);
    printRow("keystroke round trip, keys back to back", format("%.1f us", key), format("%.1f us", keyFloor),
             format("%.2fx", key / keyFloor), "", true);
    if (untraced.empty()) {
      printRow("system calls per typed key", format("%.2f", calls.perKey), format("%.2f", callsFloor.perKey), "",
               "<= 3", calls.perKey <= 3);
      std::printf("    binwise: %s; floor: %s\n", calls.breakdown.c_str(), callsFloor.breakdown.c_str());
    } else {
      std::printf("  system calls per typed key: not counted, %s\n", untraced.c_str());
    }
    const double keys = static_cast<double>(typed.keys.size());
    printRow("CPU per typed key", format("%.1f us", keyCpu.binwise / keys), format("%.1f us", keyCpu.replay / keys),
             format("%.2fx", keyCpu.binwise / keyCpu.replay), "", true);
    printRow("CPU per listing cycle (LIST, 701 items)", format("%.1f us", listingCpu.binwise),
             format("%.1f us", listingCpu.replay), format("%.2fx", listingCpu.binwise / listingCpu.replay),
             "<= 3x floor", listingCpu.binwise <= 3 * listingCpu.replay);
    printRow("CPU per visit to the entering-and-deleting menu", format("%.1f us", visitCpu.binwise),
             format("%.1f us", visitCpu.replay), format("%.2fx", visitCpu.binwise / visitCpu.replay), "", true);
    if (untraced.empty()) {
      printRow("peak resident memory of a whole run", format("%.2f MiB", peak), format("%.2f MiB", peakFloor), "",
               "<= 2.5 MiB", peak <= 2.5);
    } else {
      std::printf("  peak resident memory of a whole run: not measured, %s\n", untraced.c_str());
    }
    std::printf(
        "  (medians of %d starts, %d keystrokes back to back, %d keys 2 ms apart, %d rounds of CPU time on one\n"
        "   processor, the idlest, shared by the harness and the program;\n"
        "   floors: a static C program writing the same first frame; the screens' text alone; the character;\n"
        "   back, blank, back; the least redraw of each change; a static raw-mode echo program; a static program\n"
        "   replaying the same bytes for the same keys; the static frame writer's peak memory.\n"
        "   ncurses alone: a static C program that sets ncurses up as binwise does and draws the same lines.\n"
        "   session: %zu screen changes in %zu cycles from the main menu:",
        startRuns, keystrokes, pacedKeystrokes, cpuRounds, session.changes, screens.cycles.size());
    for (const Cycle& cycle : screens.cycles)
      std::printf(" %s%s", cycle.name, &cycle == &screens.cycles.back() ? ")\n" : ",");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "terminal_benchmark: %s\n", failure.what());
    status = 1;
  }
  removeScratchDirectory(directory);
  return status;
}
