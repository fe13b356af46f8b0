#pragma once
// The command line: none for a run; --help and --version answer at once;
// --export and --import exchange the inventory with a spreadsheet, --count
// and --receive take a stock count and a delivery from one; --report and
// --print give the reports' hard copies without the screen; --history the
// changes made. Each option (each word of one that takes a word) is one
// entry of commandOptions; main answers its request.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_answer.h"

// The exit status of a command line the program does not take.
inline constexpr int exitUsage = 2;

// What the command line asks for.
enum class Command {
  run,              // the program on its terminal
  help,             // the usage text
  version,          // the program's name and version
  exportInventory,  // the data file as CSV on standard output, or as a sheet in a file
  importInventory,  // the data file's items from a CSV file
  countStock,       // the quantities on hand from a stock count's CSV file
  receiveStock,     // the quantities received in a delivery's CSV file added to those on hand
  reportStock,      // the stock report's hard copy on standard output
  reportRestock,    // the restocking report's hard copy on standard output
  printStock,       // the stock report's hard copy through the spooler
  printRestock,     // the restocking report's hard copy through the spooler
  showHistory,      // the history of the changes on standard output
};

// What was asked: the command, and the arguments that came after its option
// (and its word).
struct CommandRequest {
  Command command = Command::run;
  std::vector<std::string> flags{};     // the option's flags that were given, each once, as typed ("--as-is")
  std::vector<std::string> operands{};  // the arguments after the flags, in order
};

// One option of the command line: the argument that names it, the command it
// asks for, what may follow it, and how the usage and --help show it. An
// option that asks for one of several things by a word right after its name
// ("--report stock", "--report restock") is one entry for each word, all of
// the same name; only those words may follow that name.
struct CommandOption {
  std::string_view name;     // "--import"
  std::string_view alias{};  // a short name that does the same ("-h"); empty: none
  std::string_view word{};   // the word that must follow the name ("stock"); empty: none
  Command command;
  std::span<const std::string_view> flags{};  // that may come right after the name (and word), in any order
  std::string_view needed{};    // the operand that must come next, as its usage error names it; empty: none
  std::size_t optional = 0;     // how many more operands may follow
  std::string_view operands{};  // the operands as the usage shows them ("FILE.csv"); the flags are added
  std::string_view help{};      // what --help says of the option, on one line
};

// This program's options, in the order the usage and --help show them.
extern const std::span<const CommandOption> commandOptions;

// The command line as read: the request, or the usage error to answer with.
using CommandLine = std::variant<CommandRequest, CommandAnswer>;

// Reads the arguments after the program's name: none is a run; otherwise the
// first names one of options (by its name or its alias), and after it come
// its word when it has words, any of its flags, its needed operand and at
// most its optional ones. Anything else is a one-line usage error with status
// exitUsage, which names the first argument out of place ("unexpected
// argument '...'"), the word missing or not one of the option's ("--report
// needs stock or restock", "--report takes stock or restock, not 'x'"), or
// the operand missing ("--import needs the CSV file to read"). Touches
// nothing.
CommandLine readCommandLine(int argc, const char* const argv[],
                            std::span<const CommandOption> options = commandOptions);

// The search of a request for a command that takes a SEARCH (--report stock,
// --print stock, --history): its operand, LIST when there is none, as the
// code page 437 bytes of the data, the bytes the screen's entry makes of the
// same characters typed there. A usage error naming the option, and the
// search where it is to blame, when it is empty (its empty beginning would
// select every part), is not UTF-8, or holds a character that code page 437
// has no glyph for, which no part number or bin can hold: "--history: the
// search 'AB-€' holds "€" (U+20AC), which is not in code page 437".
using CommandSearch = std::variant<std::string, CommandAnswer>;
CommandSearch readSearch(const CommandRequest& request);

// A usage error of status exitUsage: "binwise: <problem>; usage: binwise
// [...]", the usage naming each of options.
CommandAnswer usageError(const std::string& problem, std::span<const CommandOption> options = commandOptions);

// The usage line, what the program is and where it keeps the inventory, each
// of options on a line of its own ("-h, --help" for an alias) with what
// --help says of it, and where to read more (status 0).
CommandAnswer helpAnswer(std::span<const CommandOption> options = commandOptions);

// "binwise <version>" (status 0).
CommandAnswer versionAnswer();
