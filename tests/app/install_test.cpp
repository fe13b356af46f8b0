// Installing like a Unix program, as the README says: `cmake --install
// --strip` into a fresh prefix puts the program in bin/, its man page in
// share/man/man1/ and its bash completion where bash-completion finds it,
// the page renders and lints cleanly at 80 columns, the installed program is
// the real one, and the install manifest takes it all away again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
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

bool haveCommand(const char* name) { return shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0; }

constexpr const char* completionFile = "share/bash-completion/completions/binwise";
constexpr const char* bashCompletion = "/usr/share/bash-completion/bash_completion";

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/binwise-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    prefix = pattern;
    const std::string build = BINWISE_BUILD_DIR;
    const std::string command = "cmake --install '" + build + "' --strip --prefix '" + prefix.string() + "' >'" +
                                prefix.string() + "/install.log' 2>&1";
    // Each install writes the build's one manifest: one at a time, and this
    // one's copy kept beside its prefix.
    int lock = open((build + "/install_test.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    flock(lock, LOCK_EX);
    installStatus = shell(command);
    fs::copy_file(build + "/install_manifest.txt", prefix / "install_manifest.txt",
                  fs::copy_options::overwrite_existing);
    close(lock);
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
  // A full date and the build's version.
  const std::string title = readFile(page).substr(0, readFile(page).find('\n'));
  const std::string before = ".TH BINWISE 1 ", after = " \"Binwise " BINWISE_VERSION "\" \"User Commands\"";
  ASSERT_EQ(title.size(), before.size() + 10 + after.size()) << title;
  EXPECT_EQ(title.substr(0, before.size()), before);
  EXPECT_EQ(title.substr(before.size() + 10), after);
  const std::string date = title.substr(before.size(), 10);
  for (std::size_t i = 0; i < date.size(); ++i) {
    EXPECT_TRUE(i == 4 || i == 7 ? date[i] == '-' : std::isdigit(static_cast<unsigned char>(date[i]))) << date;
  }
  // Stripped: the build's debugging information stays behind.
  if (haveCommand("readelf")) {
    EXPECT_NE(shell("readelf -S '" + program.string() + "' | grep -q -e '\\.debug_info' -e '\\.symtab'"), 0);
  }
}

TEST_F(Installed, InstalledProgramAnswersItsVersion) {
  ASSERT_EQ(installStatus, 0);
  const std::string out = (prefix / "version.txt").string();
  ASSERT_EQ(shell("'" + (prefix / "bin" / "binwise").string() + "' --version </dev/null >'" + out + "'"), 0);
  EXPECT_EQ(readFile(out), "binwise " BINWISE_VERSION "\n");
}

// bash-completion loads the installed completion by the command's name, from
// the prefix's share/ when that is among the system's data directories (a
// package's /usr) and from the user's own (~/.local/share for an install
// into ~/.local, as the README's).
TEST_F(Installed, BashCompletionFindsTheCompletion) {
  ASSERT_EQ(installStatus, 0);
  if (!fs::exists(bashCompletion))
    GTEST_SKIP() << "no bash-completion on this machine (scripts/setup.sh test installs it)";
  ASSERT_TRUE(fs::is_regular_file(prefix / completionFile));
  const std::string share = (prefix / "share").string(), nowhere = (prefix / "nowhere").string();
  for (const std::string& where : {"XDG_DATA_DIRS='" + share + "' XDG_DATA_HOME='" + nowhere + "'",
                                   "XDG_DATA_DIRS='" + nowhere + "' XDG_DATA_HOME='" + share + "'"}) {
    SCOPED_TRACE(where);
    const std::string out = (prefix / "complete.txt").string();
    EXPECT_EQ(shell("env -u BASH_COMPLETION_USER_DIR " + where + " bash -c '. " + bashCompletion +
                    " && __load_completion binwise && complete -p binwise' >'" + out + "' 2>&1"),
              0)
        << readFile(out);
    EXPECT_EQ(readFile(out), "complete -F _binwise binwise\n");
  }
}

// Without a terminal the installed program reports the failure on standard
// error and ends with status 1, touching nothing.
TEST_F(Installed, ProgramRunsAndReportsAMissingTerminal) {
  ASSERT_EQ(installStatus, 0);
  const fs::path work = prefix / "work";
  fs::create_directory(work);
  const std::string command = "cd '" + work.string() + "' && TERM=dumb timeout 20 '" +
                              (prefix / "bin" / "binwise").string() + "' </dev/null >out 2>err";
  EXPECT_EQ(shell(command), 1);
  EXPECT_EQ(readFile(work / "err"), "binwise: Illegal function call: standard input is not a terminal\n");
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
  // The sections in the usual order, the program's own after DESCRIPTION.
  std::size_t at = 0;
  for (const char* heading :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "THE DATA FILE", "SPREADSHEETS", "COUNT AND DELIVERY SHEETS",
        "TYPING AN ENTRY", "PRINTING", "EXIT STATUS", "DIAGNOSTICS", "ENVIRONMENT", "FILES", "AUTHORS", "SEE ALSO"}) {
    std::size_t found = text.find(std::string("\n") + heading + "\n");
    EXPECT_NE(found, std::string::npos) << heading;
    EXPECT_GE(found, at) << heading << " out of order";
    if (found != std::string::npos) at = found;
  }
  // Phrases as they read, whatever the lines' breaks and justification.
  std::string words;
  for (char c : text) {
    bool blank = std::isspace(static_cast<unsigned char>(c));
    if (!blank)
      words += c;
    else if (words.empty() || words.back() != ' ')
      words += ' ';
  }
  for (const char* phrase :
       {"RARE.001.save", "lp(1)", "130", "--help", "--version", "80 columns by 24 lines", "iconv -f CP437 -t UTF-8",
        "lpoptions -d", "LPDEST", "NO_COLOR", "ESCDELAY", "--export [file]", "--import [--as-is] file.csv",
        "--count file.csv", "--receive file.csv", "--as-is takes every row as it stands", "RARE.001.bak",
        "mv RARE.001.bak RARE.001", "Part number,Bin,Have,Want,Need,Price,Description"}) {
    EXPECT_NE(words.find(phrase), std::string::npos) << phrase;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// mandoc's checker finds nothing to say about the page.
TEST_F(Installed, ManPageLintsClean) {
  ASSERT_EQ(installStatus, 0);
  if (!haveCommand("mandoc")) GTEST_SKIP() << "no mandoc on this machine (scripts/setup.sh test installs it)";
  const std::string page = (prefix / "share" / "man" / "man1" / "binwise.1").string();
  const std::string out = (prefix / "lint.txt").string();
  EXPECT_EQ(shell("mandoc -Tlint '" + page + "' >'" + out + "' 2>&1"), 0);
  EXPECT_EQ(readFile(out), "");
}

// The README's uninstall: xargs rm < install_manifest.txt. Last, as it takes
// away what the tests above read when they run in one process.
TEST_F(Installed, ManifestTakesEverythingInstalledAway) {
  ASSERT_EQ(installStatus, 0);
  const fs::path manifest = prefix / "install_manifest.txt";
  std::set<std::string> listed;
  std::istringstream lines(readFile(manifest));
  for (std::string line; std::getline(lines, line);) listed.insert(line);
  const std::set<std::string> installed = {(prefix / "bin" / "binwise").string(),
                                           (prefix / "share" / "man" / "man1" / "binwise.1").string(),
                                           (prefix / completionFile).string()};
  EXPECT_EQ(listed, installed);
  ASSERT_EQ(shell("xargs rm < '" + manifest.string() + "'"), 0);
  for (const std::string& file : installed) EXPECT_FALSE(fs::exists(file)) << file;
}

}  // namespace
