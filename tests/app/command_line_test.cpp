// The built program's command line, run as a shell would run it but with no
// terminal at all: standard input from /dev/null, TERM unset.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

struct Ran {
  int status = -1;  // exit status, 128+n when killed by signal n
  std::string out, err;
};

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
    const std::string outPath = out ? out : (root / "out").string();
    const std::string errPath = (root / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    std::vector<std::string> all = {BINWISE_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable) {
      if (std::string(*variable).rfind("TERM=", 0) != 0) environment.push_back(*variable);
    }
    environment.push_back(nullptr);

    Ran ran;
    pid_t child = -1;
    int failed = posix_spawn(&child, BINWISE_BINARY, &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return ran;
    int status = 0;
    waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!out) ran.out = readFile(outPath);
    ran.err = readFile(errPath);
    return ran;
  }

  static constexpr const char* dataFile = "\"A TECHNICIAN   \",\"17  \",0,1,\"no\"\r\n";
  fs::path root, work;
};

TEST_F(CommandLine, HelpAndVersionAnswerWithoutATerminalAndTouchNothing) {
  Ran help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: binwise [--help | --version]\n", 0), 0u) << help.out;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    Ran ran = run(c.arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err,
              "binwise: unexpected argument '" + std::string(c.shown) + "'; usage: binwise [--help | --version]\n");
  }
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
