// The command line: its grammar, read against options like the ones the
// program takes; and the built program's, run as a shell would run it but
// with no terminal at all: standard input from /dev/null, TERM unset.

#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

using Ran = ProgramRun;

// Options with each shape of what may follow one: nothing (under an alias
// too), a flag and a needed operand, a word with an optional operand or with
// nothing, an optional operand alone.
constexpr std::string_view asIs[] = {"--as-is"};
constexpr CommandOption grammar[] = {
    {.name = "--plain", .alias = "-p", .command = Command::version, .help = "nothing follows"},
    {.name = "--file",
     .command = Command::importInventory,
     .flags = asIs,
     .needed = "the file to read",
     .operands = "FILE",
     .help = "a needed file and a flag before it"},
    {.name = "--report",
     .word = "stock",
     .command = Command::help,
     .optional = 1,
     .operands = "[SEARCH]",
     .help = "a word and a search"},
    {.name = "--report", .word = "restock", .command = Command::run, .help = "another word alone"},
    {.name = "--search",
     .command = Command::exportInventory,
     .optional = 1,
     .operands = "[SEARCH]",
     .help = "a search"},
};
constexpr std::string_view grammarUsage =
    "usage: binwise [--plain | --file [--as-is] FILE | --report stock [SEARCH] | --report restock | --search "
    "[SEARCH]]\n";

// The command line of arguments after the program's name, read against grammar.
CommandLine readArguments(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"binwise"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return readCommandLine(static_cast<int>(argv.size() - 1), argv.data(), grammar);
}

TEST(CommandLineGrammar, AnOptionTakesItsWordThenItsFlagsThenItsOperands) {
  const struct {
    std::vector<std::string> arguments;
    Command command;
    std::vector<std::string> flags, operands;
  } cases[] = {
      {{}, Command::run, {}, {}},
      {{"--plain"}, Command::version, {}, {}},
      {{"-p"}, Command::version, {}, {}},
      {{"--file", "a.csv"}, Command::importInventory, {}, {"a.csv"}},
      {{"--file", "--as-is", "a.csv"}, Command::importInventory, {"--as-is"}, {"a.csv"}},
      {{"--file", "--as-is", "--as-is", "a.csv"}, Command::importInventory, {"--as-is"}, {"a.csv"}},
      // An operand may look like an option: only the option's own flags are taken as flags.
      {{"--file", "--plain"}, Command::importInventory, {}, {"--plain"}},
      {{"--file", ""}, Command::importInventory, {}, {""}},
      // The word picks the entry; it is no operand.
      {{"--report", "stock"}, Command::help, {}, {}},
      {{"--report", "stock", "AB-1"}, Command::help, {}, {"AB-1"}},
      {{"--report", "stock", "restock"}, Command::help, {}, {"restock"}},
      {{"--report", "restock"}, Command::run, {}, {}},
      {{"--search"}, Command::exportInventory, {}, {}},
      {{"--search", "A12 "}, Command::exportInventory, {}, {"A12 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    CommandLine line = readArguments(c.arguments);
    const CommandRequest* request = std::get_if<CommandRequest>(&line);
    ASSERT_NE(request, nullptr) << std::get<CommandAnswer>(line).err;
    EXPECT_EQ(request->command, c.command);
    EXPECT_EQ(request->flags, c.flags);
    EXPECT_EQ(request->operands, c.operands);
  }
}

TEST(CommandLineGrammar, AnythingElseIsAUsageErrorNamingWhatIsWrong) {
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--bogus"}, "unexpected argument '--bogus'"},
      {{"--as-is", "a.csv"}, "unexpected argument '--as-is'"},  // a flag is not an option
      {{"--plain", "x"}, "unexpected argument 'x'"},
      {{"-p", "x"}, "unexpected argument 'x'"},
      {{"-plain"}, "unexpected argument '-plain'"},
      {{"--p"}, "unexpected argument '--p'"},
      {{"--file"}, "--file needs the file to read"},
      {{"--file", "--as-is"}, "--file needs the file to read"},
      {{"--file", "a.csv", "--as-is"}, "unexpected argument '--as-is'"},  // the flags come first
      {{"--file", "a.csv", "b.csv"}, "unexpected argument 'b.csv'"},
      {{"--report"}, "--report needs stock or restock"},
      {{"--report", "foo"}, "--report takes stock or restock, not 'foo'"},
      {{"--report", "STOCK"}, "--report takes stock or restock, not 'STOCK'"},
      {{"--report", ""}, "--report takes stock or restock, not ''"},
      {{"--report", "AB-1"}, "--report takes stock or restock, not 'AB-1'"},  // the word comes first
      {{"--report", "\x1b[2J"}, "--report takes stock or restock, not '?[2J'"},
      {{"--report", "restock", "AB"}, "unexpected argument 'AB'"},
      {{"--report", "stock", "AB", "\x1b[2J"}, "unexpected argument '?[2J'"},
      {{"--search", "a", "b"}, "unexpected argument 'b'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    CommandLine line = readArguments(c.arguments);
    const CommandAnswer* answer = std::get_if<CommandAnswer>(&line);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, exitUsage);
    EXPECT_EQ(answer->out, "");
    EXPECT_EQ(answer->err, "binwise: " + c.problem + "; " + std::string(grammarUsage));
  }
}

// A program started with no arguments at all, not even its name, is a run.
TEST(CommandLineGrammar, NoProgramNameIsARun) {
  const char* const argv[] = {nullptr};
  CommandLine line = readCommandLine(0, argv, grammar);
  ASSERT_TRUE(std::holds_alternative<CommandRequest>(line));
  EXPECT_EQ(std::get<CommandRequest>(line).command, Command::run);
}

// Every option's text begins in one column, two blanks after the longest
// option (its alias before it).
TEST(CommandLineGrammar, HelpShowsTheUsageAndEachOptionWithItsText) {
  CommandAnswer help = helpAnswer(grammar);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("U" + std::string(grammarUsage.substr(1)), 0), 0u) << help.out;
  const std::string options =
      "\n"
      "  -p, --plain              nothing follows\n"
      "  --file [--as-is] FILE    a needed file and a flag before it\n"
      "  --report stock [SEARCH]  a word and a search\n"
      "  --report restock         another word alone\n"
      "  --search [SEARCH]        a search\n"
      "\n";
  EXPECT_NE(help.out.find(options), std::string::npos) << help.out;
}

// The names in directory.
std::set<std::string> entries(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
  return names;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/binwise-command-line-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    work = root / "work";
    fs::create_directory(work);
    // A data file cut short: a program that read it would say so.
    std::ofstream(work / "RARE.001", std::ios::binary) << dataFile;
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs the program with arguments in work, its output going to out.
  Ran run(const std::vector<std::string>& arguments, const char* out = nullptr) {
    return runProgram(BINWISE_BINARY, arguments, work, root, out ? out : "");
  }

  static constexpr const char* dataFile = "\"A TECHNICIAN   \",\"17  \",0,1,\"no\"\r\n";
  fs::path root, work;
};

const std::string programUsage =
    "binwise [--help | --version | --export [FILE] | --import [--as-is] FILE.csv | --count FILE.csv | "
    "--receive FILE.csv | --report stock [SEARCH] | --report restock | --print stock [SEARCH] | --print restock | "
    "--history [SEARCH]]\n";

TEST_F(CommandLine, HelpAndVersionAnswerWithoutATerminalAndTouchNothing) {
  Ran help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: " + programUsage, 0), 0u) << help.out;
  EXPECT_NE(help.out.find("RARE.001"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\n  -h, --help  "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\n  -V, --version  "), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  // Past the usage line, every line fits an 80-column terminal.
  for (std::size_t start = help.out.find('\n') + 1, end; start < help.out.size(); start = end + 1) {
    end = help.out.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
  }
  Ran shortHelp = run({"-h"});
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out, help.out);

  Ran version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "binwise " BINWISE_VERSION "\n");
  EXPECT_EQ(version.err, "");
  Ran shortVersion = run({"-V"});
  EXPECT_EQ(shortVersion.status, 0);
  EXPECT_EQ(shortVersion.out, version.out);

  EXPECT_EQ(entries(work), std::set<std::string>{"RARE.001"});
  EXPECT_EQ(readFile(work / "RARE.001"), dataFile);
}

TEST_F(CommandLine, AnyOtherArgumentIsAOneLineUsageErrorWithStatus2) {
  const std::string usage = "usage: " + programUsage;
  const struct {
    std::vector<std::string> arguments;
    const char* shown;  // the argument the error line names
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-v"}, "-v"},
      {{"-hV"}, "-hV"},
      {{"help"}, "help"},
      {{""}, ""},
      {{"RARE.001"}, "RARE.001"},
      {{"--help", "--version"}, "--version"},
      {{"--version", "x"}, "x"},
      {{"x", "--help"}, "x"},
      {{"\x1b[2J"}, "?[2J"},  // no control code reaches the terminal
      {{"\xC2\x9B"
        "2J\x9B"},
       "?2J?"},  // nor a C1 control, in UTF-8 or as a raw byte
      {{"--export", "parts.csv", "parts.xlsx"}, "parts.xlsx"},
      {{"--count", "a.csv", "--as-is"}, "--as-is"},
      {{"--import", "a.csv", "b.csv"}, "b.csv"},
      {{"--export=parts.csv"}, "--export=parts.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    Ran ran = run(c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "binwise: unexpected argument '" + std::string(c.shown) + "'; " + usage);
  }
  Ran noFile = run({"--import"});
  EXPECT_EQ(noFile.status, 2);
  EXPECT_EQ(noFile.err, "binwise: --import needs the CSV file to read; " + usage);
  for (const char* option : {"--count", "--receive"}) {
    Ran noSheet = run({option});
    EXPECT_EQ(noSheet.status, 2);
    EXPECT_EQ(noSheet.err, "binwise: " + std::string(option) + " needs the CSV file of the " +
                               (option == std::string("--count") ? "count" : "delivery") + "; " + usage);
  }
  Ran otherFormat = run({"--export", "parts.ods"});
  EXPECT_EQ(otherFormat.status, 2);
  EXPECT_EQ(otherFormat.err, "binwise: --export writes a file ending in .csv or .xlsx, not 'parts.ods'; " + usage);
  Ran noReport = run({"--report", "stocks"});
  EXPECT_EQ(noReport.status, 2);
  EXPECT_EQ(noReport.err, "binwise: --report takes stock or restock, not 'stocks'; " + usage);
  EXPECT_EQ(entries(work), std::set<std::string>{"RARE.001"});
  EXPECT_EQ(readFile(work / "RARE.001"), dataFile);
}

// An answer that cannot be written is no success.
TEST_F(CommandLine, AnswerThatCannotBeWrittenFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  Ran ran = run({"--version"}, "/dev/full");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "binwise: standard output: No space left on device\n");
}

}  // namespace
