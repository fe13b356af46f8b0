// Runs the real binwise on an 80 x 25 pseudo-terminal with a 701-item data
// file and prints what a technician feels and what the terminal line carries,
// each figure beside its floor measured in the same run:
// - start to the complete welcome screen, against a static C program that
//   writes the same first frame (compiled here from the bytes binwise wrote);
// - bytes written for the welcome screen and the main menu (against their
//   text alone), for one typed character and for a Backspace;
// - a keystroke's round trip (key in, its echo out) at an entry, against a
//   raw-mode echo program;
// - the peak resident memory of a whole run, against the static frame writer.
// The timed paths fork, exec and read the terminal directly (bench/raw_pty.h);
// the screens are read once beforehand through a terminal emulator.
// Usage: terminal_benchmark [path to binwise]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_table.h"
#include "bench/raw_pty.h"
#include "store/inventory_table.h"
#include "tests/support/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int startRuns = 400;           // starts of each program, interleaved
constexpr int settleMs = 3;              // a started program's time to finish and wait, before it is ended
constexpr int keystrokeRounds = 10;      // alternating rounds of ...
constexpr int keystrokesPerRound = 200;  // ... this many keystrokes each
const std::string menuPrompt = "enter number?";
const std::string functionKey = "\x1bOP";  // F1: ends the welcome pause, ignored by the menu's entry

// What the screens put on the line, read through the emulator.
struct ScreenBytes {
  std::string welcome, menu, character, backspace;
  std::size_t welcomeText = 0, menuText = 0;  // the screens' text alone, line ends included
  std::vector<std::string> welcomeLines;      // lines 1 to 24 of the welcome screen, as UTF-8
  int cursorRow = 1, cursorColumn = 1;        // where the welcome screen leaves the cursor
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

// Start, welcome screen, F1, main menu, a typed 6, Backspace, quit.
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

  std::size_t before = session.output().size();
  session.send("6");
  if (!session.waitFor(menuPrompt + " 6")) fail("the typed 6 was not shown", session);
  settle(session);
  bytes.character = session.output().substr(before);

  before = session.output().size();
  session.send("\x7f");
  settle(session);
  if (session.screenText().find(menuPrompt + " 6") != std::string::npos) fail("Backspace did not erase the 6", session);
  bytes.backspace = session.output().substr(before);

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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Time from the fork to the last byte of frame; checks that the bytes are the frame.
double timeStart(const PreparedStart& start, const std::string& frame, long* peakKilobytes = nullptr) {
  const Clock::time_point begin = Clock::now();
  RawPty pty = startOnPty(start);
  std::string got;
  const bool complete = readBytes(pty, frame.size(), got);
  const double elapsed = microsecondsSince(begin);
  // Ended once it waits for a key, as a user's program would: ending it at
  // work leaves the kernel cleaning up while the next start runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  const Finished finished = finishOnPty(pty, true);
  if (peakKilobytes) *peakKilobytes = finished.peakKilobytes;
  if (!complete || got != frame) {
    throw std::runtime_error(start.argv[0] + ": the first frame differs from the one read through the emulator (" +
                             std::to_string(got.size()) + " of " + std::to_string(frame.size()) + " bytes)");
  }
  return elapsed;
}

// One keystroke: the key in, until its echo has come out in full.
double timeKeystroke(const RawPty& pty, const std::string& key, const std::string& echo) {
  std::string got;
  const Clock::time_point begin = Clock::now();
  typeBytes(pty, key);
  const bool complete = readBytes(pty, echo.size(), got);
  const double elapsed = microsecondsSince(begin);
  if (!complete || got != echo)
    throw std::runtime_error("a keystroke's echo differs from the one read through the emulator");
  return elapsed;
}

// A line of the table: the figure, its floor, their ratio where it means something, the goal.
void printRow(const char* measure, const std::string& figure, const std::string& floor, const std::string& ratio,
              const std::string& goal, bool met) {
  std::printf("  %-42s %12s %12s %7s   %-16s %s\n", measure, figure.c_str(), floor.c_str(), ratio.c_str(), goal.c_str(),
              goal.empty() ? ""
              : met        ? "met"
                           : "NOT MET");
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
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

    PreparedStart binwise;
    binwise.argv = {binary};
    binwise.environment = ptyEnvironment(PtyOptions{});
    binwise.directory = directory;
    PreparedStart floor = binwise;
    floor.argv = {frameWriter};
    PreparedStart echo = binwise;
    echo.argv = {BENCH_ECHO_FLOOR};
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

    // Keystrokes at the main menu's entry: 6, then Backspace, again and again.
    RawPty program = startOnPty(binwise);
    std::string ignored;
    if (!readBytes(program, screens.welcome.size(), ignored)) throw std::runtime_error("no welcome screen");
    typeBytes(program, functionKey);
    if (!readBytes(program, screens.menu.size(), ignored)) throw std::runtime_error("no main menu");
    RawPty echoer = startOnPty(echo);
    // The echo program is in raw mode once it answers.
    for (std::string answer; answer.empty();) {
      typeBytes(echoer, "x");
      readUntilQuiet(echoer, answer, 100);
    }
    std::vector<double> binwiseKeys, echoKeys;
    for (int round = 0; round < keystrokeRounds; ++round) {
      for (int i = 0; i < keystrokesPerRound; ++i) {
        binwiseKeys.push_back(timeKeystroke(program, "6", screens.character));
        timeKeystroke(program, "\x7f", screens.backspace);
      }
      for (int i = 0; i < keystrokesPerRound; ++i) echoKeys.push_back(timeKeystroke(echoer, "6", "6"));
    }
    finishOnPty(echoer, true);
    finishOnPty(program, true);

    // The peak memory of a whole run: load, welcome screen, menu, quit with the save.
    RawPty run = startOnPty(binwise);
    bool whole = readBytes(run, screens.welcome.size(), ignored);
    typeBytes(run, functionKey);
    whole = whole && readBytes(run, screens.menu.size(), ignored);
    typeBytes(run, "6\r");
    const Finished ended = finishOnPty(run, false);
    if (!whole || ended.status != 0) throw std::runtime_error("the measured run did not end by quitting");

    const double start = median(binwiseStarts) / 1000, startFloor = median(floorStarts) / 1000;
    const double key = median(binwiseKeys), keyFloor = median(echoKeys);
    const double peak = ended.peakKilobytes / 1024.0, peakFloor = floorPeak / 1024.0;
    std::printf("binwise on an 80x25 pseudo-terminal, data file of %d items; medians of %d starts and %d keystrokes\n",
                tableCapacity, startRuns, keystrokeRounds * keystrokesPerRound);
    std::printf("  %-42s %12s %12s %7s   %-16s\n", "measure", "binwise", "floor", "ratio", "goal");
    printRow("start to the complete welcome screen", format("%.3f ms", start), format("%.3f ms", startFloor),
             format("%.2fx", start / startFloor), "<= 1.6x floor", start <= 1.6 * startFloor);
    if (!referenceStarts.empty()) {
      const double alone = median(referenceStarts) / 1000;
      printRow("  for comparison: the same through ncurses alone", format("%.3f ms", alone),
               format("%.3f ms", startFloor), format("%.2fx", alone / startFloor), "", true);
    }
    printRow("bytes written, welcome screen", std::to_string(screens.welcome.size()),
             std::to_string(screens.welcomeText), "", "", true);
    printRow("bytes written, main menu", std::to_string(screens.menu.size()), std::to_string(screens.menuText), "", "",
             true);
    printRow("bytes written, one typed character", std::to_string(screens.character.size()), "1", "", "<= 2",
             screens.character.size() <= 2);
    printRow("bytes written, one Backspace", std::to_string(screens.backspace.size()), "3", "", "", true);
    printRow("keystroke round trip at an entry", format("%.1f us", key), format("%.1f us", keyFloor),
             format("%.2fx", key / keyFloor), "<= 1.15x floor", key <= 1.15 * keyFloor);
    printRow("peak resident memory of a whole run", format("%.2f MiB", peak), format("%.2f MiB", peakFloor), "",
             "<= 2.5 MiB", peak <= 2.5);
    std::printf(
        "  (floors: a static C program writing the same first frame; the screens' text alone; the character;\n"
        "   back, blank, back; a static raw-mode echo program; the static frame writer's peak memory.\n"
        "   ncurses alone: a static C program that sets ncurses up as binwise does and draws the same lines)\n");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "terminal_benchmark: %s\n", failure.what());
    status = 1;
  }
  removeScratchDirectory(directory);
  return status;
}
