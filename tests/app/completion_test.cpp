// The bash completion of the command line, run in bash with bash-completion
// loaded, as a shell completes a word: COMP_WORDS and COMP_CWORD set, the
// function called, COMPREPLY read back. Options complete as the first word
// only, the reports' names after --report and --print, and in a directory
// of sheets and other files only the sheets a command takes (and folders to
// go into) after the options that read or write one. Then the same typed at
// an interactive bash on a terminal, which loads the file by the command's
// name and puts in the name, its blanks quoted, as the user sees it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* bashCompletion = "/usr/share/bash-completion/bash_completion";

// text as one word of a bash script.
std::string shellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(bashCompletion, R_OK) != 0) {
      GTEST_SKIP() << "no bash-completion on this machine (scripts/setup.sh test installs it)";
    }
    char name[] = "/tmp/binwise-completion-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::create_directories(work = root / "work");
    fs::create_directory(work / "sub");
    for (const char* file : {"parts.csv", "COUNT.CSV", "my delivery.csv", "sheet.xlsx", "notes.txt", "sub/inner.csv"}) {
      writeFile(work / file, "");
    }
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }

  // What bash offers for the last of words, the command line typed so far,
  // in work; the completion's own complaints fail the test.
  std::set<std::string> offered(const std::vector<std::string>& words) {
    std::string line, array;
    for (const std::string& word : words) {
      line += (line.empty() ? "" : " ") + word;
      array += " " + shellWord(word);
    }
    const std::string script = std::string("source ") + bashCompletion + " && source " + shellWord(BINWISE_COMPLETION) +
                               " || exit 3\n"
                               "COMP_WORDS=(" +
                               array + ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                               "\nCOMP_LINE=" + shellWord(line) +
                               "\nCOMP_POINT=${#COMP_LINE}\n"
                               "_binwise binwise \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const ProgramRun ran = runProgram("/bin/bash", {"-c", script}, work, root);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    std::set<std::string> reply;
    std::istringstream lines(ran.out);
    for (std::string word; std::getline(lines, word);) {
      if (!word.empty()) reply.insert(word);
    }
    return reply;
  }

  fs::path root, work;
};

TEST_F(Completion, OffersWhatTheCommandLineTakesAtEachWord) {
  using Words = std::set<std::string>;
  const Words options = {"--help",   "-h",      "--version", "-V",      "--export", "--import",
                         "--report", "--print", "--history", "--count", "--receive"};
  const Words csv = {"COUNT.CSV", "my delivery.csv", "parts.csv", "sub"};
  Words csvOrAsIs = csv;
  csvOrAsIs.insert("--as-is");
  Words sheets = csv;
  sheets.insert("sheet.xlsx");
  const struct {
    std::vector<std::string> words;
    Words expected;
  } cases[] = {
      {{"binwise", ""}, options},
      {{"binwise", "-"}, options},
      {{"binwise", "--re"}, {"--report", "--receive"}},
      {{"binwise", "--h"}, {"--help", "--history"}},
      {{"binwise", "-V"}, {"-V"}},
      {{"binwise", "p"}, {}},  // no file stands first
      {{"binwise", "--report", ""}, {"stock", "restock"}},
      {{"binwise", "--print", ""}, {"stock", "restock"}},
      {{"binwise", "--print", "r"}, {"restock"}},
      {{"binwise", "--report", "stock", ""}, {}},  // the search is the technician's
      {{"binwise", "--history", ""}, {}},
      {{"binwise", "--import", ""}, csvOrAsIs},
      {{"binwise", "--import", "--"}, {"--as-is"}},
      {{"binwise", "--import", "--as-is", ""}, csv},
      {{"binwise", "--import", "parts.csv", ""}, {}},
      {{"binwise", "--count", ""}, csv},
      {{"binwise", "--receive", ""}, csv},
      {{"binwise", "--receive", "my"}, {"my delivery.csv"}},
      {{"binwise", "--count", "sub/"}, {"sub/inner.csv"}},
      {{"binwise", "--count", "x.csv", ""}, {}},
      {{"binwise", "--export", ""}, sheets},
      {{"binwise", "--export", "s"}, {"sheet.xlsx", "sub"}},
      {{"binwise", "--help", ""}, {}},
      {{"binwise", "--report", "--print"}, {}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += "[" + word + "]";
    SCOPED_TRACE(line);
    EXPECT_EQ(offered(c.words), c.expected);
  }
}

// Tab at an interactive bash that finds the completion where bash-completion
// looks (XDG_DATA_DIRS/bash-completion/completions/binwise), the way the
// user types and sees it: a blank typed with its backslash or in quotes, and
// bash's own quoting of the completed name.
TEST_F(Completion, TabAtAnInteractiveShellCompletesTheLine) {
  const fs::path share = root / "share";
  fs::create_directories(share / "bash-completion" / "completions");
  fs::create_symlink(BINWISE_COMPLETION, share / "bash-completion" / "completions" / "binwise");
  // The prompt after the system's start-up file, which sets its own.
  writeFile(root / "bashrc", std::string("source ") + bashCompletion + "\nPS1='$ '\n");
  PtyOptions options;
  options.argv = {"/bin/bash", "--noprofile", "--rcfile", (root / "bashrc").string(), "-i"};
  options.directory = work.string();
  options.environment = {"XDG_DATA_DIRS=" + share.string(), "XDG_DATA_HOME=" + (root / "nowhere").string(),
                         "BASH_COMPLETION_USER_DIR"};
  PtySession shell(options);
  ASSERT_TRUE(shell.waitFor("$ ")) << shell.screenText();
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"binwise --rep\t", "$ binwise --report "},
      {"binwise --print st\t", "$ binwise --print stock "},
      {"binwise --receive my\\ d\t", "$ binwise --receive my\\ delivery.csv "},
      {"binwise --count \"my\t", "$ binwise --count \"my delivery.csv\" "},
      {"binwise --import --as-is C\t", "$ binwise --import --as-is COUNT.CSV "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    shell.send(c.typed);
    EXPECT_TRUE(shell.waitFor(c.shown, 5000)) << shell.screenText();
    shell.send("\x03");  // Ctrl+C: a fresh prompt for the next line
    ASSERT_TRUE(shell.waitFor("^C", 5000)) << shell.screenText();
    shell.pump(100);
  }
  shell.send("exit 0\r");
  EXPECT_EQ(shell.waitExit(), 0);
}

}  // namespace
