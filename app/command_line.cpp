#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/run.h"

namespace {

constexpr std::string_view usageLine = "usage: binwise [--help | --version | --export | --import FILE.csv]";

const char* const helpText =
    "Usage: binwise [--help | --version | --export | --import FILE.csv]\n"
    "A parts inventory for service technicians, on an 80 x 24 terminal.\n"
    "Start it in the directory that keeps the inventory: it reads the data file\n"
    "RARE.001 there at start and writes it back when you quit from its main menu,\n"
    "keeping the file it replaces as RARE.001.bak.\n"
    "\n"
    "  --help             show this text and exit\n"
    "  --version          show the program's name and version and exit\n"
    "  --export           write the parts as CSV for spreadsheets on standard output\n"
    "  --import FILE.csv  replace the parts with the rows of FILE.csv, which names\n"
    "                     its columns as the export does\n"
    "\n"
    "Reports print through lp(1). The manual page tells the rest: man binwise\n";

CommandLineAnswer usageError(std::string problem) {
  CommandLineAnswer answer;
  answer.command = Command::answer;
  answer.status = exitUsage;
  answer.err = "binwise: " + problem + "; ";
  answer.err += usageLine;
  answer.err += '\n';
  return answer;
}

CommandLineAnswer unexpected(std::string_view argument) {
  return usageError("unexpected argument '" + shownArgument(argument) + "'");
}

}  // namespace

std::string shownArgument(std::string_view argument) {
  std::string text;
  for (char c : argument) {
    unsigned char code = static_cast<unsigned char>(c);
    text += code < 32 || code == 127 ? '?' : c;
  }
  return text;
}

CommandLineAnswer readCommandLine(int argc, const char* const argv[]) {
  CommandLineAnswer answer;
  if (argc <= 1) return answer;
  std::string_view first = argv[1];
  if (first == "--help" || first == "--version") {
    if (argc > 2) return unexpected(argv[2]);
    answer.command = Command::answer;
    answer.out = first == "--help" ? helpText : "binwise " BINWISE_VERSION "\n";
    return answer;
  }
  if (first == "--export") {
    if (argc > 2) return unexpected(argv[2]);
    answer.command = Command::exportInventory;
    return answer;
  }
  if (first == "--import") {
    if (argc < 3) return usageError("--import needs the CSV file to read");
    if (argc > 3) return unexpected(argv[3]);
    answer.command = Command::importInventory;
    answer.file = argv[2];
    return answer;
  }
  return unexpected(first);
}

int giveAnswer(const CommandLineAnswer& answer) {
  std::fwrite(answer.err.data(), 1, answer.err.size(), stderr);
  std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "binwise: standard output: %s\n", std::strerror(errno));
    return exitFailure;
  }
  return answer.status;
}
