#include "app/command_line.h"

#include <algorithm>

#include "terminal/shown_text.h"

namespace {

constexpr CommandOption programOptions[] = {
    {.name = "--help", .command = Command::help, .help = "show this text and exit"},
    {.name = "--version", .command = Command::version, .help = "show the program's name and version and exit"},
    {.name = "--export",
     .command = Command::exportInventory,
     .help = "write the parts as CSV for spreadsheets on standard output"},
    {.name = "--import",
     .command = Command::importInventory,
     .needed = "the CSV file to read",
     .operands = "FILE.csv",
     .help = "replace the parts with the rows of FILE.csv, which names\nits columns as the export does"},
};

constexpr std::string_view about =
    "A parts inventory for service technicians, on an 80 x 24 terminal.\n"
    "Start it in the directory that keeps the inventory: it reads the data file\n"
    "RARE.001 there at start and writes it back when you quit from its main menu,\n"
    "keeping the file it replaces as RARE.001.bak.\n";

constexpr std::string_view readMore = "Reports print through lp(1). The manual page tells the rest: man binwise\n";

// An option as the usage shows it: "--import FILE.csv".
std::string shownOption(const CommandOption& option) {
  std::string shown(option.name);
  for (std::string_view flag : option.flags) {
    shown += " [";
    shown += flag;
    shown += ']';
  }
  if (!option.operands.empty()) {
    shown += ' ';
    shown += option.operands;
  }
  return shown;
}

// "binwise [--help | ...]".
std::string synopsis(std::span<const CommandOption> options) {
  std::string text = "binwise [";
  for (const CommandOption& option : options) {
    if (&option != options.data()) text += " | ";
    text += shownOption(option);
  }
  return text + "]";
}

// Each option on a line of its own, what --help says of it beside it: all
// the texts begin in one column, two blanks after the longest option.
std::string optionLines(std::span<const CommandOption> options) {
  std::size_t width = 0;
  for (const CommandOption& option : options) width = std::max(width, shownOption(option).size());
  const std::string indent(2 + width + 2, ' ');
  std::string lines;
  for (const CommandOption& option : options) {
    std::string shown = shownOption(option);
    std::string line = "  " + shown + std::string(width + 2 - shown.size(), ' ');
    for (char c : option.help) {
      line += c;
      if (c == '\n') line += indent;
    }
    lines += line + "\n";
  }
  return lines;
}

CommandAnswer usageError(std::span<const CommandOption> options, const std::string& problem) {
  CommandAnswer answer = failedAnswer("", problem + "; usage: " + synopsis(options));
  answer.status = exitUsage;
  return answer;
}

CommandAnswer unexpected(std::span<const CommandOption> options, std::string_view argument) {
  return usageError(options, "unexpected argument '" + shownText(argument) + "'");
}

bool isFlagOf(const CommandOption& option, std::string_view argument) {
  return std::ranges::find(option.flags, argument) != option.flags.end();
}

}  // namespace

const std::span<const CommandOption> commandOptions = programOptions;

CommandLine readCommandLine(int argc, const char* const argv[], std::span<const CommandOption> options) {
  if (argc <= 1) return CommandRequest{};
  const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  const auto option = std::ranges::find(options, std::string_view(arguments[0]), &CommandOption::name);
  if (option == options.end()) return unexpected(options, arguments[0]);

  CommandRequest request{.command = option->command};
  std::size_t next = 1;
  for (; next < arguments.size() && isFlagOf(*option, arguments[next]); ++next) {
    if (std::ranges::find(request.flags, arguments[next]) == request.flags.end()) {
      request.flags.emplace_back(arguments[next]);
    }
  }
  if (!option->needed.empty()) {
    if (next == arguments.size()) {
      return usageError(options, std::string(option->name) + " needs " + std::string(option->needed));
    }
    request.operands.emplace_back(arguments[next++]);
  }
  for (std::size_t taken = 0; taken < option->optional && next < arguments.size(); ++taken) {
    request.operands.emplace_back(arguments[next++]);
  }
  if (next < arguments.size()) return unexpected(options, arguments[next]);
  return request;
}

CommandAnswer helpAnswer(std::span<const CommandOption> options) {
  return {.out = "Usage: " + synopsis(options) + "\n" + std::string(about) + "\n" + optionLines(options) + "\n" +
                 std::string(readMore)};
}

CommandAnswer versionAnswer() { return {.out = "binwise " BINWISE_VERSION "\n"}; }
