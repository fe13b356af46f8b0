#include "app/command_line.h"

#include <string_view>

#include "terminal/shown_text.h"

namespace {

constexpr std::string_view synopsis = "binwise [--help | --version | --export | --import FILE.csv]";

constexpr std::string_view helpBody =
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

CommandAnswer usageError(const std::string& problem) {
  CommandAnswer answer = failedAnswer("", problem + "; usage: " + std::string(synopsis));
  answer.status = exitUsage;
  return answer;
}

CommandAnswer unexpected(std::string_view argument) {
  return usageError("unexpected argument '" + shownText(argument) + "'");
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const argv[]) {
  if (argc <= 1) return CommandRequest{};
  std::string_view first = argv[1];
  if (first == "--help" || first == "--version" || first == "--export") {
    if (argc > 2) return unexpected(argv[2]);
    if (first == "--help") return CommandRequest{.command = Command::help};
    if (first == "--version") return CommandRequest{.command = Command::version};
    return CommandRequest{.command = Command::exportInventory};
  }
  if (first == "--import") {
    if (argc < 3) return usageError("--import needs the CSV file to read");
    if (argc > 3) return unexpected(argv[3]);
    return CommandRequest{.command = Command::importInventory, .operands = {argv[2]}};
  }
  return unexpected(first);
}

CommandAnswer helpAnswer() { return {.out = "Usage: " + std::string(synopsis) + "\n" + std::string(helpBody)}; }

CommandAnswer versionAnswer() { return {.out = "binwise " BINWISE_VERSION "\n"}; }
