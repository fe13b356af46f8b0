#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/run.h"

namespace {

constexpr std::string_view usageLine = "usage: binwise [--help | --version]";

const char* const helpText =
    "Usage: binwise [--help | --version]\n"
    "A parts inventory for service technicians, on an 80 x 24 terminal.\n"
    "Start it in the directory that keeps the inventory: it reads the data file\n"
    "RARE.001 there at start and writes it back when you quit from its main menu.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's name and version and exit\n"
    "\n"
    "Reports print through lp(1). The manual page tells the rest: man binwise\n";

// An argument as the error line shows it: control characters as '?', so a
// stray escape sequence cannot reach the terminal.
std::string shown(std::string_view argument) {
  std::string text;
  for (char c : argument) {
    unsigned char code = static_cast<unsigned char>(c);
    text += code < 32 || code == 127 ? '?' : c;
  }
  return text;
}

}  // namespace

CommandLineAnswer readCommandLine(int argc, const char* const argv[]) {
  CommandLineAnswer answer;
  if (argc <= 1) return answer;
  answer.run = false;
  std::string_view first = argv[1];
  bool known = first == "--help" || first == "--version";
  if (known && argc == 2) {
    answer.out = first == "--help" ? helpText : "binwise " BINWISE_VERSION "\n";
    return answer;
  }
  answer.status = exitUsage;
  answer.err = "binwise: unexpected argument '" + shown(known ? argv[2] : first) + "'; ";
  answer.err += usageLine;
  answer.err += '\n';
  return answer;
}

int giveAnswer(const CommandLineAnswer& answer) {
  std::fputs(answer.err.c_str(), stderr);
  std::fputs(answer.out.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "binwise: standard output: %s\n", std::strerror(errno));
    return exitFailure;
  }
  return answer.status;
}
