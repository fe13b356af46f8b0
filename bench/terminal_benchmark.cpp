// Runs the real binwise on a pseudo-terminal with a 701-item data file and
// prints what a technician feels and what the terminal line carries: the time
// to the complete welcome screen, the bytes of the welcome screen, of the
// main menu and of one typed character, and the peak memory of the run.
// Usage: terminal_benchmark [path to binwise]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_table.h"
#include "store/inventory_table.h"
#include "tests/support/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double welcomeMilliseconds = 0;
  std::size_t welcomeBytes = 0;
  std::size_t menuBytes = 0;
  std::size_t characterBytes = 0;
  long peakKilobytes = 0;
  int status = -1;
};

// One run: start, welcome screen, a key, the main menu, one character, quit.
// Returns false, with a message on stderr, when a screen does not come.
bool measureRun(const std::string& binary, const std::string& directory, Figures& figures) {
  PtyOptions options;
  options.argv = {binary};
  options.directory = directory;
  const Clock::time_point start = Clock::now();
  PtySession session(options);
  if (!session.waitFor("push a key")) {
    std::fprintf(stderr, "terminal_benchmark: no welcome screen:\n%s\n", session.screenText().c_str());
    return false;
  }
  figures.welcomeMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  session.pump(200);  // anything still on its way belongs to the welcome screen
  figures.welcomeBytes = session.output().size();

  // The key that ends the pause becomes the menu entry's first key; F1 is one
  // that an entry ignores, so the menu is drawn once and waits.
  session.send("\x1bOP");
  if (!session.waitFor("enter number?")) {
    std::fprintf(stderr, "terminal_benchmark: no main menu:\n%s\n", session.screenText().c_str());
    return false;
  }
  session.pump(200);
  figures.menuBytes = session.output().size() - figures.welcomeBytes;

  const std::size_t beforeCharacter = session.output().size();
  session.send("6");
  if (!session.waitFor("enter number? 6")) {
    std::fprintf(stderr, "terminal_benchmark: the typed 6 was not shown\n");
    return false;
  }
  session.pump(200);
  figures.characterBytes = session.output().size() - beforeCharacter;

  session.send("\r");  // choice 6 saves and quits
  figures.status = session.waitExit();
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  figures.peakKilobytes = usage.ru_maxrss;
  return figures.status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program starts in the scratch directory, so its path must not be relative.
  const std::string binary = std::filesystem::absolute(argc > 1 ? argv[1] : BINWISE_BINARY).string();
  const std::string directory = makeScratchDirectory("terminal-bench");
  fillFullTable();
  std::ofstream(directory + "/RARE.001", std::ios::binary) << dataFileBytesOfTable();

  Figures figures;
  bool measured = false;
  try {
    measured = measureRun(binary, directory, figures);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "terminal_benchmark: %s\n", failure.what());
  }
  removeScratchDirectory(directory);
  if (!measured) {
    std::fprintf(stderr, "terminal_benchmark: the run did not complete (exit status %d)\n", figures.status);
    return 1;
  }
  std::printf("binwise on an 80x25 pseudo-terminal, data file of %d items\n", tableCapacity);
  std::printf("  start to complete welcome screen   %8.1f ms\n", figures.welcomeMilliseconds);
  std::printf("  bytes written, welcome screen      %8zu\n", figures.welcomeBytes);
  std::printf("  bytes written, main menu           %8zu\n", figures.menuBytes);
  std::printf("  bytes written, one typed character %8zu\n", figures.characterBytes);
  std::printf("  peak memory of the run (max RSS)   %8ld KiB\n", figures.peakKilobytes);
  return 0;
}
