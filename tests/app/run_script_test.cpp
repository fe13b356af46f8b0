// scripts/run.sh as the README gives it: it sets up and builds the program,
// then runs it with the arguments given, and its standard output is the
// program's alone, so that `scripts/run.sh --export > parts.csv` holds only
// the CSV, on the first run that configures and builds as on one that
// rebuilds nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/binwise-run-script-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    // A source tree of its own, so that the script's build/ is a new one:
    // the sources' entries linked, their build directories left out.
    fs::create_directory(tree = root / "tree");
    for (const auto& entry : fs::directory_iterator(BINWISE_SOURCE_DIR)) {
      const std::string entryName = entry.path().filename();
      if (entryName.rfind("build", 0) == 0 || entryName == ".git") continue;
      fs::create_directory_symlink(entry.path(), tree / entryName);
    }
    // A test installs nothing: apt-get (also through sudo) only notes that
    // the set-up wanted it.
    fs::create_directory(bin = root / "bin");
    writeFile(bin / "apt-get", "#!/bin/sh\necho \"$*\" >>'" + (root / "apt-get.wanted").string() + "'\nexit 1\n");
    writeFile(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n");
    fs::permissions(bin / "apt-get", fs::perms::owner_all);
    fs::permissions(bin / "sudo", fs::perms::owner_all);
    fs::create_directory(work = root / "work");
    writeFile(work / "RARE.001", exampleFile);
    const char* path = std::getenv("PATH");
    previousPath = path ? path : "/usr/bin:/bin";
  }
  void TearDown() override {
    setenv("PATH", previousPath.c_str(), 1);
    fs::remove_all(root);
  }

  // bash scripts/run.sh ARGUMENT in work, with the stand-ins first on PATH
  // and the build on a few cores, as one test among others (nproc, which
  // the set-up asks, reads OMP_NUM_THREADS).
  ProgramRun runScript(const std::string& argument) {
    setenv("PATH", (bin.string() + ":" + previousPath).c_str(), 1);
    setenv("OMP_NUM_THREADS", "4", 1);
    ProgramRun ran = runProgram("/bin/bash", {(tree / "scripts" / "run.sh").string(), argument}, work, root);
    setenv("PATH", previousPath.c_str(), 1);
    unsetenv("OMP_NUM_THREADS");
    return ran;
  }

  fs::path root, tree, bin, work;
  std::string previousPath;
};

TEST_F(RunScript, StandardOutputHoldsOnlyTheProgramsOutput) {
  const ProgramRun exported = runProgram(BINWISE_BINARY, {"--export"}, work, root);
  ASSERT_EQ(exported.status, 0) << exported.err;
  ASSERT_NE(exported.out, "");

  for (const char* round : {"configures and builds", "rebuilds nothing"}) {
    SCOPED_TRACE(round);
    const ProgramRun ran = runScript("--export");
    if (fs::exists(root / "apt-get.wanted")) {
      GTEST_SKIP() << "scripts/setup.sh run would install packages first (apt-get " << readFile(root / "apt-get.wanted")
                   << "), which a test does not do";
    }
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, exported.out) << ran.err;
    EXPECT_TRUE(fs::is_regular_file(tree / "build" / "binwise"));
  }
  // The program's own standard error and status still come through.
  const ProgramRun refused = runScript("--bogus");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("binwise: unexpected argument '--bogus'"), std::string::npos) << refused.err;
}

}  // namespace
