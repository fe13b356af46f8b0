// Installing like a Unix program: `cmake --install` into a fresh prefix puts
// the program in bin/ and its man page in share/man/man1/, the page renders
// cleanly at 80 columns, and the installed program is the real one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The plain text of a formatter's output: bold and underline are drawn by
// overstriking a character with a backspace.
std::string withoutOverstrikes(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c == '\b') {
      if (!plain.empty()) plain.pop_back();
      continue;
    }
    plain += c;
  }
  return plain;
}

// Runs a shell command and gives its exit status.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveCommand(const char* name) {
  return shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/binwise-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    prefix = pattern;
    const std::string command = "cmake --install '" + std::string(BINWISE_BUILD_DIR) + "' --prefix '" +
                                prefix.string() + "' >'" + prefix.string() + "/install.log' 2>&1";
    installStatus = shell(command);
  }
  static void TearDownTestSuite() { fs::remove_all(prefix); }

  static inline fs::path prefix;
  static inline int installStatus = -1;
};

TEST_F(Installed, PutsTheProgramAndItsManPageInPlace) {
  ASSERT_EQ(installStatus, 0) << readFile(prefix / "install.log");
  const fs::path program = prefix / "bin" / "binwise";
  const fs::path page = prefix / "share" / "man" / "man1" / "binwise.1";
  ASSERT_TRUE(fs::is_regular_file(program));
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
  ASSERT_TRUE(fs::is_regular_file(page));
  EXPECT_EQ(readFile(page).rfind(".TH BINWISE 1", 0), 0u);
}

// Without a terminal the installed program reports the failure on standard
// error and ends with status 1, touching nothing.
TEST_F(Installed, ProgramRunsAndReportsAMissingTerminal) {
  ASSERT_EQ(installStatus, 0);
  const fs::path work = prefix / "work";
  fs::create_directory(work);
  const std::string command = "cd '" + work.string() + "' && TERM=dumb timeout 20 '" +
                              (prefix / "bin" / "binwise").string() +
                              "' </dev/null >out 2>err";
  EXPECT_EQ(shell(command), 1);
  EXPECT_EQ(readFile(work / "err"), "Illegal function call\n");
  EXPECT_EQ(readFile(work / "out"), "");
  EXPECT_FALSE(fs::exists(work / "RARE.001"));
}

// The page renders with the system's formatter without a warning, no line
// wider than the 80 columns asked for, and with the sections a reader looks for.
TEST_F(Installed, ManPageRendersCleanly) {
  ASSERT_EQ(installStatus, 0);
  const std::string page = (prefix / "share" / "man" / "man1" / "binwise.1").string();
  const std::string out = (prefix / "page.txt").string();
  const std::string err = (prefix / "page.err").string();
  std::string command;
  if (haveCommand("man")) {
    command = "LC_ALL=C MANWIDTH=80 man --warnings -l '" + page + "'";
  } else if (haveCommand("groff")) {
    command = "groff -man -Tascii -ww -rLL=80n '" + page + "'";
  } else if (haveCommand("nroff")) {
    command = "nroff -man -ww '" + page + "'";
  } else {
    GTEST_SKIP() << "no man, groff or nroff on this machine";
  }
  ASSERT_EQ(shell(command + " 2>'" + err + "' >'" + out + "'"), 0);
  EXPECT_EQ(readFile(err), "");

  const std::string text = withoutOverstrikes(readFile(out));
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "THE DATA FILE", "TYPING AN ENTRY",
                              "PRINTING", "EXIT STATUS", "FILES"}) {
    EXPECT_NE(text.find(std::string("\n") + heading + "\n"), std::string::npos) << heading;
  }
  for (const char* phrase : {"RARE.001.save", "lp(1)", "130"}) {
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

}  // namespace
