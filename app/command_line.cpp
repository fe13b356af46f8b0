#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/diagnostic.h"
#include "app/run.h"
#include "terminal/shown_text.h"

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

CommandLineAnswer usageError(const std::string& problem) {
  CommandLineAnswer answer = failedAnswer("", problem + "; " + std::string(usageLine));
  answer.status = exitUsage;
  return answer;
}

CommandLineAnswer unexpected(std::string_view argument) {
  return usageError("unexpected argument '" + shownText(argument) + "'");
}

}  // namespace

CommandLineAnswer failedAnswer(std::string_view file, std::string_view message) {
  CommandLineAnswer answer;
  answer.command = Command::answer;
  answer.status = exitFailure;
  answer.err = diagnosticLine(file, message) + "\n";
  return answer;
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
    std::fprintf(stderr, "%s\n", diagnosticLine("standard output", std::strerror(errno)).c_str());
    return exitFailure;
  }
  return answer.status;
}
