// A symbolic link at the data file's name: followed when it is the link the
// run started with, leading to the file it led to then, and, in a sticky
// directory that everyone may write, only when it is this user's or the
// directory owner's. Anything else there is never followed: a save fails
// with its message and writes nothing through it, and the rescue file takes
// nothing from the file it leads to.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "store/rescue_file.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const FileSystem real = realFileSystem();

// The example file after the technician's name was changed to name.
std::string exampleNamed(const std::string& name) {
  return "\"" + padded(name, 15) + std::string(exampleFile.substr(16));
}

// Puts a link to target in name's place in one step, as a neighbour would.
void putLink(const std::string& target, const std::string& name = "RARE.001") {
  fs::create_symlink(target, "put");
  fs::rename("put", name);
}

// What a link names, or "" when name is no link.
std::string linkTarget(const std::string& name) {
  std::error_code error;
  return fs::is_symlink(name, error) ? fs::read_symlink(name).string() : "";
}

// Every test holds the data file's lock from its start, as a run does.
class DataFileLink : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    fs::create_directory("store");
    writeFile("victim", "theirs");
  }

  // The victim, and nothing made beside it or in its place.
  void expectVictimUntouched() {
    EXPECT_EQ(readFile("victim"), "theirs");
    EXPECT_FALSE(fs::exists(fs::symlink_status("victim.bak")));
    EXPECT_FALSE(fs::exists(fs::symlink_status("missing")));
  }
};

// The name at the start and what becomes of it while the run works, and
// where the quit's save then writes: through the link it started with, or
// nowhere.
TEST_F(DataFileLink, OnlyTheLinkTheRunStartedWithIsFollowed) {
  struct Case {
    const char* what;
    void (*atStart)();
    void (*whileRunning)();
    const char* written;  // the file the save replaces; nullptr: refused
  };
  const Case cases[] = {
      {"the data file as it was", [] { writeFile("RARE.001", exampleFile); }, [] {}, "RARE.001"},
      {"the link as it was", [] { fs::create_symlink("store/real.001", "RARE.001"); }, [] {}, "store/real.001"},
      {"a link to a file yet to be made",
       [] {
         fs::remove("store/real.001");
         fs::create_symlink("store/real.001", "RARE.001");
       },
       [] {}, "store/real.001"},
      {"the link's file made meanwhile",
       [] {
         fs::remove("store/real.001");
         fs::create_symlink("store/real.001", "RARE.001");
       },
       [] { writeFile("store/real.001", exampleFile); }, "store/real.001"},
      {"a link to the same file put in the link's place", [] { fs::create_symlink("store/real.001", "RARE.001"); },
       [] { putLink("store/real.001"); }, "store/real.001"},
      {"a file put where there was nothing", [] {}, [] { writeFile("RARE.001", "planted"); }, "RARE.001"},
      {"a link put where there was nothing", [] {}, [] { putLink("victim"); }, nullptr},
      {"a link to nothing put where there was nothing", [] {}, [] { putLink("missing"); }, nullptr},
      {"a link put in the data file's place", [] { writeFile("RARE.001", exampleFile); }, [] { putLink("victim"); },
       nullptr},
      {"another link put in the link's place", [] { fs::create_symlink("store/real.001", "RARE.001"); },
       [] { putLink("victim"); }, nullptr},
      {"a link put in the place of the link's file", [] { fs::create_symlink("store/real.001", "RARE.001"); },
       [] { putLink("../victim", "store/real.001"); }, nullptr},
      {"the link's file put in the place of another", [] { fs::create_symlink("store/real.001", "RARE.001"); },
       [] {
         writeFile("store/other", "another file");
         fs::rename("store/other", "store/real.001");
       },
       nullptr},
      {"the link's directory put in the place of another", [] { fs::create_symlink("store/real.001", "RARE.001"); },
       [] {
         fs::rename("store", "elsewhere");
         fs::create_directory("store");
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) fs::remove_all(name);
    resetProgramState();
    fs::create_directory("store");
    writeFile("store/real.001", exampleFile);
    writeFile("victim", "theirs");
    c.atStart();
    ASSERT_EQ(lockDataFile(dataFileName()), LockOutcome::held);
    const bool loaded = loadDataFile();
    if (!loaded) fillExample();
    c.whileRunning();
    const std::string linkBefore = linkTarget("RARE.001");
    const std::string before = readFile("RARE.001");

    program.techName = "SAVED";
    if (c.written != nullptr) {
      EXPECT_TRUE(saveDataFile());
      EXPECT_EQ(readFile(c.written), exampleNamed("SAVED"));
    } else {
      EXPECT_FAILURE(saveDataFile(), "Path/File access error");
      EXPECT_EQ(readFile("RARE.001"), before);
      EXPECT_EQ(program.table[0].partNumber.str(), loaded ? "A TECHNICIAN   " : std::string(15, '\0'))
          << "the header record stays as it was";
    }
    EXPECT_EQ(linkTarget("RARE.001"), linkBefore);
    expectVictimUntouched();
    unlockDataFile();
  }
}

// A run that saves more than once (after a failed save, say) follows its
// link to the file its own last save wrote.
TEST_F(DataFileLink, TheFileTheRunWroteIsTheLinksFileFromThenOn) {
  writeFile("store/real.001", exampleFile);
  fs::create_symlink("store/real.001", "RARE.001");
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  ASSERT_TRUE(loadDataFile());
  program.techName = "FIRST";
  EXPECT_TRUE(saveDataFile());
  program.techName = "SECOND";
  EXPECT_TRUE(saveDataFile());
  EXPECT_EQ(readFile("store/real.001"), exampleNamed("SECOND"));
  EXPECT_EQ(readFile("store/real.001.bak"), exampleNamed("FIRST"));
}

// A file put at the data file's name while the run works is replaced, as no
// link of it is followed, but it is not the data file: neither the new data
// file nor the rescue file takes its owner, group or mode, which whoever put
// it there chose. Both are made as any new file is.
TEST_F(DataFileLink, FilePutThereMeanwhileGivesTheNewFilesNothing) {
  const mode_t umaskBefore = umask(022);
  for (bool fileAtStart : {false, true}) {
    SCOPED_TRACE(fileAtStart ? "in the data file's place" : "where there was nothing");
    for (const std::string& name : directoryNames()) fs::remove_all(name);
    resetProgramState();
    if (fileAtStart) {
      writeFile("RARE.001", exampleFile);
      ASSERT_EQ(chmod("RARE.001", 0600), 0);
    }
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    if (!fileAtStart || !loadDataFile()) fillExample();
    writeFile("put", "planted");
    ASSERT_EQ(chmod("put", 0666), 0);
    fs::rename("put", "RARE.001");

    program.table[2].have = 7;
    ASSERT_EQ(updateRescueFile().error, 0);
    EXPECT_EQ(fs::status("RARE.001.save").permissions(), fs::perms(0644)) << "the rescue file";
    program.techName = "SAVED";
    EXPECT_TRUE(saveDataFile());
    EXPECT_EQ(fs::status("RARE.001").permissions(), fs::perms(0644)) << "the data file";
    EXPECT_EQ(readFile("RARE.001.bak"), "planted") << "the file the save replaced, as ever";
    unlockDataFile();
  }
  umask(umaskBefore);
}

// The owners of the link and of its directory as the file-system calls
// report them, so that another user's link needs no other user.
struct Owners {
  std::optional<uid_t> link;       // of RARE.001 when it is a link
  std::optional<uid_t> directory;  // of the current directory
} owners;

void reportOwners() {
  fileSystem.lstat = [](const char* path, struct stat* status) {
    const int result = real.lstat(path, status);
    if (result == 0 && S_ISLNK(status->st_mode) && std::string(path) == "RARE.001" && owners.link) {
      status->st_uid = *owners.link;
    }
    return result;
  };
  fileSystem.stat = [](const char* path, struct stat* status) {
    const int result = real.stat(path, status);
    if (result == 0 && std::string(path) == "." && owners.directory) status->st_uid = *owners.directory;
    return result;
  };
}

// The kernel's rule for links in sticky directories, whether or not the
// kernel applies it: in a sticky directory that everyone may write, a link
// of another user is followed only when that user owns the directory. The
// start then ends as for a file it may not read, and no save goes through.
TEST_F(DataFileLink, InASharedStickyDirectoryOnlyLinksOfThisUserOrTheOwnerAreFollowed) {
  const uid_t me = geteuid();
  const uid_t neighbour = me + 4321;
  struct Case {
    const char* what;
    mode_t directoryMode;
    uid_t linkOwner;
    uid_t directoryOwner;
    bool followed;
  };
  const Case cases[] = {
      {"this user's link", 01777, me, neighbour, true},
      {"the directory owner's link", 01777, neighbour, neighbour, true},
      {"another user's link", 01777, neighbour, me, false},
      {"another user's link, not sticky", 0777, neighbour, me, true},
      {"another user's link, sticky but not everyone's", 01775, neighbour, me, true},
  };
  reportOwners();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) fs::remove_all(name);
    resetProgramState();
    writeFile("victim", exampleFile);
    fs::create_symlink("victim", "RARE.001");
    ASSERT_EQ(chmod(".", c.directoryMode), 0);
    owners = {c.linkOwner, c.directoryOwner};

    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    if (c.followed) {
      EXPECT_TRUE(loadDataFile());
      program.techName = "SAVED";
      EXPECT_TRUE(saveDataFile());
      EXPECT_EQ(readFile("victim"), exampleNamed("SAVED"));
    } else {
      EXPECT_FAILURE(loadDataFile(), "Path/File access error");
      fillExample();
      program.techName = "SAVED";
      EXPECT_FAILURE(saveDataFile(), "Path/File access error");
      EXPECT_EQ(readFile("victim"), exampleFile);
      EXPECT_FALSE(fs::exists("victim.bak"));
    }
    EXPECT_EQ(linkTarget("RARE.001"), "victim");
    unlockDataFile();
  }
  owners = {};
  ASSERT_EQ(chmod(".", 0700), 0);
}

// The rescue file takes the data file's owner, group and mode, but never
// those of a file that a link put at the data file's name leads to.
TEST_F(DataFileLink, RescueFileTakesNothingFromAFileALinkPutThereLeadsTo) {
  const mode_t umaskBefore = umask(022);
  ASSERT_EQ(chmod("victim", 0666), 0);
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  fillExample();
  putLink("victim");
  ASSERT_EQ(updateRescueFile().error, 0);
  struct stat status {};
  ASSERT_EQ(lstat("RARE.001.save", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u) << "the mode any new file gets";
  EXPECT_EQ(readFile("victim"), "theirs");
  umask(umaskBefore);
}

}  // namespace
