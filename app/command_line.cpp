/*
 * Matches the arguments against a table of options and yields either a request or a usage error.
 * The same table makes the synopsis, the help lines and the words named in errors, so a new entry
 * shows up in all of them. Reading goes from left to right with one index: name, word, flags,
 * needed operand, optional operands; whatever is left over is refused. readSearch comes later, on
 * a request already read, and converts its search from UTF-8 to the bytes the data uses.
 */
#include "app/command_line.h"

#include <algorithm>
#include <optional>

#include "terminal/cp437.h"
#include "terminal/shown_text.h"

namespace {

constexpr std::string_view importFlags[] = {"--as-is"};

// Entries that share a name must each have a word, because readCommandLine looks at the first
// entry of that name to decide whether a word follows. The initializers must keep the order in
// which CommandOption declares its members.
constexpr CommandOption programOptions[] = {
    {.name = "--help", .alias = "-h", .command = Command::help, .help = "show this text and exit"},
    {.name = "--version",
     .alias = "-V",
     .command = Command::version,
     .help = "show the program's name and version and exit"},
    {.name = "--export",
     .command = Command::exportInventory,
     .optional = 1,
     .operands = "[FILE]",
     .help = "write the parts as CSV, or to FILE.csv or .xlsx"},
    {.name = "--import",
     .command = Command::importInventory,
     .flags = importFlags,
     .needed = "the CSV file to read",
     .operands = "FILE.csv",
     .help = "replace the parts with the rows of FILE.csv"},
    {.name = "--count",
     .command = Command::countStock,
     .needed = "the CSV file of the count",
     .operands = "FILE.csv",
     .help = "set quantities on hand as counted in FILE.csv"},
    {.name = "--receive",
     .command = Command::receiveStock,
     .needed = "the CSV file of the delivery",
     .operands = "FILE.csv",
     .help = "add the quantities received in FILE.csv"},
    {.name = "--report",
     .word = "stock",
     .command = Command::reportStock,
     .optional = 1,
     .operands = "[SEARCH]",
     .help = "write the stock report for SEARCH on stdout"},
    {.name = "--report",
     .word = "restock",
     .command = Command::reportRestock,
     .help = "write the restocking report on stdout"},
    {.name = "--print",
     .word = "stock",
     .command = Command::printStock,
     .optional = 1,
     .operands = "[SEARCH]",
     .help = "print the stock report for SEARCH through lp"},
    {.name = "--print",
     .word = "restock",
     .command = Command::printRestock,
     .help = "print the restocking report through lp"},
    {.name = "--history",
     .command = Command::showHistory,
     .optional = 1,
     .operands = "[SEARCH]",
     .help = "write the changes made for SEARCH on stdout"},
};

constexpr std::string_view about =
    "A parts inventory for service technicians, on an 80 x 24 terminal.\n"
    "Start it in the directory that keeps the inventory: it reads the data file\n"
    "RARE.001 there at start and writes it back when you quit from its main menu,\n"
    "keeping the file it replaces as RARE.001.bak.\n";

constexpr std::string_view readMore =
    "SEARCH selects as the screen does: LIST (the default) or list for every part,\n"
    "else the parts whose part number begins with it or whose whole bin it is.\n"
    "Reports print through lp(1). The manual page tells the rest: man binwise\n";

// An option as the usage shows it: "--import FILE.csv", "--report stock [SEARCH]".
std::string shownOption(const CommandOption& option) {
  std::string shown(option.name);
  if (!option.word.empty()) {
    shown += ' ';
    shown += option.word;
  }
  // Flags stand before the operands because readCommandLine takes them in that order: "--import
  // [--as-is] FILE.csv".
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

// An option as --help shows it: its alias first ("-h, --help").
std::string helpOption(const CommandOption& option) {
  if (option.alias.empty()) return shownOption(option);
  return std::string(option.alias) + ", " + shownOption(option);
}

// "binwise [--help | ...]".
std::string synopsis(std::span<const CommandOption> options) {
  std::string text = "binwise [";
  for (const CommandOption& option : options) {
    // Comparing addresses tells the first entry from the others, so that no bar stands before it.
    if (&option != options.data()) text += " | ";
    text += shownOption(option);
  }
  return text + "]";
}

// Each option on a line of its own, what --help says of it beside it: all
// the texts begin in one column, two blanks after the longest option.
std::string optionLines(std::span<const CommandOption> options) {
  std::size_t width = 0;
  // Measured on the very text printed below, so width + 2 - shown.size() is at least 2 and cannot
  // wrap round. With the program's own table the longest is "--import [--as-is] FILE.csv", 27
  // bytes, so "-h, --help", 10 bytes, gets 19 blanks after it.
  for (const CommandOption& option : options) width = std::max(width, helpOption(option).size());
  std::string lines;
  for (const CommandOption& option : options) {
    std::string shown = helpOption(option);
    lines += "  " + shown + std::string(width + 2 - shown.size(), ' ') + std::string(option.help) + "\n";
  }
  return lines;
}

CommandAnswer unexpected(std::span<const CommandOption> options, std::string_view argument) {
  return usageError("unexpected argument '" + shownText(argument) + "'", options);
}

bool isFlagOf(const CommandOption& option, std::string_view argument) {
  return std::ranges::find(option.flags, argument) != option.flags.end();
}

// The words that may follow name: "stock or restock".
std::string wordsOf(std::span<const CommandOption> options, std::string_view name) {
  std::vector<std::string_view> words;
  for (const CommandOption& option : options) {
    if (option.name == name) words.push_back(option.word);
  }
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Only the last word is joined by "or": two words give "a or b", three give "a, b or c".
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this source file only.
const std::span<const CommandOption> commandOptions = programOptions;

CommandLine readCommandLine(int argc, const char* const argv[], std::span<const CommandOption> options) {
  // Also covers an argc of 0, for which argc - 1 below would turn into a huge size.
  if (argc <= 1) return CommandRequest{};
  const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  const std::string_view first = arguments[0];
  // An empty alias must not be compared: an empty first argument would otherwise match the first
  // option that has no alias, instead of being refused as unexpected.
  auto option = std::ranges::find_if(
      options, [&](const CommandOption& o) { return o.name == first || (!o.alias.empty() && o.alias == first); });
  if (option == options.end()) return unexpected(options, first);

  std::size_t next = 1;
  if (!option->word.empty()) {
    // Kept apart from option, which the search below moves to another entry or to the end, where
    // it can no longer be asked for its name.
    const std::string name(option->name);
    if (next == arguments.size()) return usageError(name + " needs " + wordsOf(options, name), options);
    const std::string_view word = arguments[next++];
    // The first search stopped at the first entry of this name, whatever its word. For "--report
    // restock" it stopped at the stock entry, and this one moves on to the restock entry, whose
    // command and operands count from here.
    option = std::ranges::find_if(options, [&](const CommandOption& o) { return o.name == name && o.word == word; });
    if (option == options.end()) {
      return usageError(name + " takes " + wordsOf(options, name) + ", not '" + shownText(word) + "'", options);
    }
  }

  CommandRequest request{.command = option->command};
  // Flags are recognised only here, ahead of the operands. In "--import parts.csv --as-is" the
  // loop stops at once, parts.csv becomes the operand, and --as-is is left over and refused.
  for (; next < arguments.size() && isFlagOf(*option, arguments[next]); ++next) {
    if (std::ranges::find(request.flags, arguments[next]) == request.flags.end()) {
      request.flags.emplace_back(arguments[next]);
    }
  }
  if (!option->needed.empty()) {
    if (next == arguments.size()) {
      return usageError(std::string(option->name) + " needs " + std::string(option->needed), options);
    }
    // Any text is taken as the operand, even one that looks like an option: "--import --version"
    // asks for a file named --version.
    request.operands.emplace_back(arguments[next++]);
  }
  // optional is an upper limit, so running out of arguments here is no error. A second search
  // after "--history AB" is not taken and falls to the check below.
  for (std::size_t taken = 0; taken < option->optional && next < arguments.size(); ++taken) {
    request.operands.emplace_back(arguments[next++]);
  }
  if (next < arguments.size()) return unexpected(options, arguments[next]);
  return request;
}

CommandSearch readSearch(const CommandRequest& request) {
  // The request's command must have an entry in commandOptions, as option is used without a test;
  // Command::run has none. Each command stands in one entry only, so for printRestock this finds
  // both "--print" and its word "restock".
  const auto option = std::ranges::find(commandOptions, request.command, &CommandOption::command);
  std::string named(option->name);
  if (!option->word.empty()) {
    named += ' ';  // piece by piece: GCC 12's Release build misreads " " + word
    named += option->word;
  }
  const std::string typed = request.operands.empty() ? "LIST" : request.operands.front();
  if (typed.empty()) return usageError(named + " needs a search that is not empty (LIST for every part)");
  const std::string problem = named + ": the search '" + shownText(typed) + "'";
  std::string search;
  // Takes one character a turn, which may be several bytes: "é" is two bytes in UTF-8 and becomes
  // the single byte 0x82.
  for (std::string_view rest = typed; !rest.empty();) {
    const std::size_t length = utf8CharacterLength(rest);
    // Must come before the length is used: with 0, remove_prefix would take nothing away and the
    // loop would never end.
    if (length == 0) return usageError(problem + " is not UTF-8");
    const char32_t c = utf8CodePoint(rest, length);
    const std::optional<unsigned char> byte = cp437Byte(c);
    if (!byte) return usageError(problem + " holds " + characterShown(c) + ", which is not in code page 437");
    search += static_cast<char>(*byte);
    rest.remove_prefix(length);
  }
  return search;
}

CommandAnswer usageError(const std::string& problem, std::span<const CommandOption> options) {
  CommandAnswer answer = failedAnswer("", problem + "; usage: " + synopsis(options));
  // Replaces the exitFailure that failedAnswer has set, so that a caller can tell a command line
  // not understood from a command that failed.
  answer.status = exitUsage;
  return answer;
}

CommandAnswer helpAnswer(std::span<const CommandOption> options) {
  // about, like the option lines, already ends its last line, so each "\n" added after them makes
  // an empty line between the parts.
  return {.out = "Usage: " + synopsis(options) + "\n" + std::string(about) + "\n" + optionLines(options) + "\n" +
                 std::string(readMore)};
}

// BINWISE_VERSION has to be a macro that expands to a string literal, because the compiler joins
// it to the literals on either side.
CommandAnswer versionAnswer() { return {.out = "binwise " BINWISE_VERSION "\n"}; }
