// The Debian package that `cmake --build build --target package` makes, made
// here by cpack from this build into a directory of its own: its name and
// control fields (the dependencies the program really has), its files with
// the owners and modes Debian expects, the manual page and changelog
// compressed as Debian wants, the program in it the real one, and lintian's
// verdict. Installing it into the system is left to the test command
// (scripts/check_package.sh), which may change the machine.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command and gives its exit status.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveCommand(const char* name) { return shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0; }

// The standard output of a shell command, its last line end removed.
std::string outputOf(const std::string& command, const fs::path& scratch) {
  const fs::path out = scratch / "output.txt";
  if (shell(command + " >'" + out.string() + "'") != 0) return "(" + command + " failed)";
  std::string text = readFile(out);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!haveCommand("cpack") || !haveCommand("dpkg-deb")) return;
    char pattern[] = "/tmp/binwise-package-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch = pattern;
    architecture = outputOf("dpkg --print-architecture", scratch);
    package = scratch / ("binwise_" BINWISE_VERSION "_" + architecture + ".deb");
    // cpack installs from the build, writing its manifests there: one install
    // from this build at a time, as in the install test.
    int lock = open(BINWISE_BUILD_DIR "/install_test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    flock(lock, LOCK_EX);
    made = shell("cpack --config '" BINWISE_BUILD_DIR "/CPackConfig.cmake' -B '" + scratch.string() + "' >'" +
                 (scratch / "cpack.log").string() + "' 2>&1") == 0 &&
           fs::is_regular_file(package);
    close(lock);
    if (made) {
      fs::create_directory(scratch / "root");
      unpacked = shell("dpkg-deb -x '" + package.string() + "' '" + (scratch / "root").string() + "'") == 0;
    }
  }
  static void TearDownTestSuite() {
    if (!scratch.empty()) fs::remove_all(scratch);
  }
  void SetUp() override {
    if (scratch.empty()) GTEST_SKIP() << "no cpack or dpkg-deb on this machine";
    ASSERT_TRUE(made) << readFile(scratch / "cpack.log");
  }

  // A control field of the package; empty when it has none.
  static std::string field(const char* name) {
    return outputOf("dpkg-deb -f '" + package.string() + "' " + name, scratch);
  }

  static inline fs::path scratch, package;
  static inline std::string architecture;
  static inline bool made = false, unpacked = false;
};

// Named as Debian names a package file; what it needs at run time is what
// the program links (nothing when it is static), and lp is recommended.
TEST_F(Package, ControlFieldsSayWhatItIsAndNeeds) {
  EXPECT_EQ(field("Package"), "binwise");
  EXPECT_EQ(field("Version"), BINWISE_VERSION);
  EXPECT_EQ(field("Architecture"), architecture);
  EXPECT_EQ(field("Recommends"), "cups-client");
  EXPECT_EQ(field("Description").substr(0, field("Description").find('\n')), "parts inventory for service technicians");
  ASSERT_TRUE(unpacked);
  const std::string program = (scratch / "root" / "usr" / "bin" / "binwise").string();
  const bool dynamic = shell("readelf -d '" + program + "' | grep -q NEEDED") == 0;
  if (dynamic) {
    EXPECT_NE(field("Depends").find("libc6"), std::string::npos) << field("Depends");
  } else {
    EXPECT_EQ(field("Depends"), "");
  }
}

// What it holds, owned by root with the modes Debian expects, and nothing
// else (no plain manual page beside the compressed one, no build leftovers).
TEST_F(Package, HoldsTheProgramItsPagesCompletionAndCopyright) {
  std::map<std::string, std::string> files;  // path: mode and owner
  std::istringstream listing(outputOf("dpkg-deb -c '" + package.string() + "'", scratch));
  for (std::string line; std::getline(listing, line);) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    words >> mode >> owner >> size >> date >> time >> path;
    if (mode[0] == 'd') {
      EXPECT_EQ(mode + " " + owner, "drwxr-xr-x root/root") << path;
      continue;
    }
    files[path] = mode + " " + owner;
  }
  std::map<std::string, std::string> expected = {
      {"./usr/bin/binwise", "-rwxr-xr-x root/root"},
      {"./usr/share/man/man1/binwise.1.gz", "-rw-r--r-- root/root"},
      {"./usr/share/bash-completion/completions/binwise", "-rw-r--r-- root/root"},
      {"./usr/share/doc/binwise/copyright", "-rw-r--r-- root/root"},
      {"./usr/share/doc/binwise/changelog.gz", "-rw-r--r-- root/root"},
  };
  ASSERT_TRUE(unpacked);
  const bool dynamic =
      shell("readelf -d '" + (scratch / "root" / "usr" / "bin" / "binwise").string() + "' | grep -q NEEDED") == 0;
  if (!dynamic) expected["./usr/share/lintian/overrides/binwise"] = "-rw-r--r-- root/root";
  EXPECT_EQ(files, expected);
}

// The program in the package is the build's, stripped, and runs.
TEST_F(Package, ProgramIsTheBuildsStripped) {
  ASSERT_TRUE(unpacked);
  const std::string program = (scratch / "root" / "usr" / "bin" / "binwise").string();
  EXPECT_EQ(outputOf("'" + program + "' --version </dev/null", scratch), "binwise " BINWISE_VERSION);
  EXPECT_NE(shell("readelf -S '" + program + "' | grep -q -e '\\.debug_info' -e '\\.symtab'"), 0);
  EXPECT_EQ(readFile(scratch / "root" / "usr" / "share" / "bash-completion" / "completions" / "binwise"),
            readFile(BINWISE_SOURCE_DIR "/completion/binwise.bash"));
}

// The manual page and the changelog compressed as Debian wants: gzip at its
// best compression, without a file name or time in the header (so that the
// same sources give the same bytes); the page is the build's, and the
// changelog's latest entry is this version's.
TEST_F(Package, PagesAreCompressedAsDebianWants) {
  ASSERT_TRUE(unpacked);
  const fs::path page = scratch / "root" / "usr" / "share" / "man" / "man1" / "binwise.1.gz";
  const fs::path changelog = scratch / "root" / "usr" / "share" / "doc" / "binwise" / "changelog.gz";
  for (const fs::path& file : {page, changelog}) {
    SCOPED_TRACE(file.string());
    const std::string bytes = readFile(file);
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08");     // gzip, deflate
    EXPECT_EQ(bytes[3] & 0x08, 0);                     // no file name
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, 0));  // no time
    EXPECT_EQ(bytes[8], 2);                            // best compression
  }
  const fs::path plain = scratch / "page.1";
  ASSERT_EQ(shell("gzip -dc '" + page.string() + "' >'" + plain.string() + "'"), 0);
  EXPECT_EQ(readFile(plain), readFile(BINWISE_BUILD_DIR "/binwise.1"));
  const std::string entry = outputOf("gzip -dc '" + changelog.string() + "' | head -n 1", scratch);
  EXPECT_EQ(entry.substr(0, entry.find(')') + 1), "binwise (" BINWISE_VERSION ")");
}

// lintian finds no error in it; what it says is shown when it does.
TEST_F(Package, LintianFindsNoError) {
  if (!haveCommand("lintian")) GTEST_SKIP() << "no lintian on this machine (scripts/setup.sh test installs it)";
  const fs::path report = scratch / "lintian.txt";
  EXPECT_EQ(shell("lintian --fail-on error --info '" + package.string() + "' >'" + report.string() + "' 2>&1"), 0)
      << readFile(report);
}

}  // namespace
