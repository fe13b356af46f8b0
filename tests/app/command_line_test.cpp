// The built program's command line, run as a shell would run it but with no
// terminal at all: standard input from /dev/null, TERM unset.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

using Ran = ProgramRun;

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

TEST_F(CommandLine, HelpAndVersionAnswerWithoutATerminalAndTouchNothing) {
  Ran help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: binwise [--help | --version | --export | --import FILE.csv]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("RARE.001"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  Ran version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "binwise " BINWISE_VERSION "\n");
  EXPECT_EQ(version.err, "");

  EXPECT_EQ(entries(work), std::set<std::string>{"RARE.001"});
  EXPECT_EQ(readFile(work / "RARE.001"), dataFile);
}

TEST_F(CommandLine, AnyOtherArgumentIsAOneLineUsageErrorWithStatus2) {
  const std::string usage = "usage: binwise [--help | --version | --export | --import FILE.csv]\n";
  const struct {
    std::vector<std::string> arguments;
    const char* shown;  // the argument the error line names
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-h"}, "-h"},
      {{"help"}, "help"},
      {{""}, ""},
      {{"RARE.001"}, "RARE.001"},
      {{"--help", "--version"}, "--version"},
      {{"--version", "x"}, "x"},
      {{"x", "--help"}, "x"},
      {{"\x1b[2J"}, "?[2J"},  // no control code reaches the terminal
      {{"--export", "parts.csv"}, "parts.csv"},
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
