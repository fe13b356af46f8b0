// The owner, group and mode of the files written beside the data file: its
// new contents, the rescue file (or the run's own file beside another run's)
// and the backup's copy are private from the moment they exist until they
// have the data file's owner, group and mode, and a group that cannot be
// kept gives no one more than the data file did.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "store/rescue_file.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const FileSystem real = realFileSystem();

std::string octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

struct stat statusOf(const char* path) {
  struct stat status {};
  EXPECT_EQ(stat(path, &status), 0) << path;
  return status;
}

// The files created through the file-system calls, each looked at after
// every call on it: what one allowed beyond the data file's mode is told.
struct NewFileWatch {
  mode_t allowed = 0;
  std::set<int> files;
  std::set<std::string> created;  // the names, each up to its last point
  std::vector<std::string> wider;
} watch;

void look(int fd, const char* after) {
  if (watch.files.count(fd) == 0) return;
  struct stat status {};
  if (real.fstat(fd, &status) != 0) return;
  if ((status.st_mode & 0777 & ~watch.allowed) != 0) {
    watch.wider.push_back(std::string(after) + ": " + octal(status.st_mode & 0777));
  }
}

void watchNewFiles() {
  fileSystem.open = [](const char* path, int flags, mode_t mode) {
    int fd = real.open(path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) != 0) {
      watch.files.insert(fd);
      const std::string name = path;
      watch.created.insert(name.substr(0, name.rfind('.')));
      look(fd, "open");
    }
    return fd;
  };
  fileSystem.fchown = [](int fd, uid_t owner, gid_t group) {
    int done = real.fchown(fd, owner, group);
    look(fd, "fchown");
    return done;
  };
  fileSystem.fchmod = [](int fd, mode_t mode) {
    int done = real.fchmod(fd, mode);
    look(fd, "fchmod");
    return done;
  };
  fileSystem.write = [](int fd, const void* buffer, size_t size) {
    look(fd, "write");
    return real.write(fd, buffer, size);
  };
  fileSystem.close = [](int fd) {
    look(fd, "close");
    watch.files.erase(fd);
    return real.close(fd);
  };
}

class SavePermissions : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    // Nothing taken away by the umask: what the program asks for shows.
    mask = umask(0);
    // As a run holds it: only then is the rescue file made under its name.
    // The tests that make a data file take it again, as a run on that file
    // would take it once it is there.
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    fillExample();
  }
  void TearDown() override {
    umask(mask);
    InWorkDirectory::TearDown();
  }
  mode_t mask = 0;
};

TEST_F(SavePermissions, NewFilesArePrivateUntilTheyHaveTheDataFilesMode) {
  for (mode_t mode : {0600, 0640, 0660, 0644}) {
    const std::string where = "data file " + octal(mode);
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", exampleFile);
    ASSERT_EQ(chmod("RARE.001", mode), 0);
    // A run on that data file: it is there at the start.
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    watch = NewFileWatch{mode, {}, {}, {}};
    watchNewFiles();

    // Each save changes the list: one that changes nothing writes nothing.
    program.table[1].have += 1;
    saveDataFile();
    // Without hard links the backup is a copy of the file saved over.
    fileSystem.link = [](const char*, const char*) {
      errno = EPERM;
      return -1;
    };
    program.table[1].have += 1;
    saveDataFile();
    fileSystem.link = real.link;
    // The rescue file first made, then replaced over a version readable by all.
    EXPECT_EQ(updateRescueFile().error, 0) << where;
    ASSERT_EQ(chmod("RARE.001.save", 0666), 0);
    EXPECT_EQ(updateRescueFile().error, 0) << where;

    EXPECT_EQ(watch.wider, std::vector<std::string>{}) << where;
    // Fresh names beside the data file (new contents, the copy) and the rescue file.
    EXPECT_EQ(watch.created.size(), 2u) << where;
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.save"})) << where;
    for (const char* file : {"RARE.001", "RARE.001.bak", "RARE.001.save"}) {
      EXPECT_EQ(octal(statusOf(file).st_mode & 07777), octal(mode)) << where << ", " << file;
    }
    fileSystem = realFileSystem();
  }
}

// Where another run's rescue file has the name, the run's own file beside
// it is made as the rescue file is, and the other one stays as it was.
TEST_F(SavePermissions, RunsOwnFileBesideAnotherRunsIsPrivateUntilItHasTheDataFilesMode) {
  for (mode_t mode : {0600, 0640, 0644}) {
    const std::string where = "data file " + octal(mode);
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", exampleFile);
    ASSERT_EQ(chmod("RARE.001", mode), 0);
    writeFile("RARE.001.save", "another run");
    ASSERT_EQ(chmod("RARE.001.save", 0666), 0);
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    watch = NewFileWatch{mode, {}, {}, {}};
    watchNewFiles();

    const RescueUpdate update = updateRescueFile();
    fileSystem = realFileSystem();
    ASSERT_EQ(update.error, 0) << where;
    EXPECT_TRUE(isKeptAsideName(update.name)) << where << ": " << update.name;
    EXPECT_EQ(watch.wider, std::vector<std::string>{}) << where;
    EXPECT_EQ(octal(statusOf(update.name.c_str()).st_mode & 07777), octal(mode)) << where;
    EXPECT_EQ(readFile("RARE.001.save"), "another run") << where;
    EXPECT_EQ(octal(statusOf("RARE.001.save").st_mode & 07777), "0666") << where;
  }
}

// A rescue file made while there is no data file is made as any new file.
TEST_F(SavePermissions, RescueFileWithoutADataFileHasTheUsualMode) {
  umask(027);
  EXPECT_EQ(updateRescueFile().error, 0);
  EXPECT_EQ(octal(statusOf("RARE.001.save").st_mode & 07777), "0640");
}

// What this user may give away, as the system decides it for a user who is
// not the super-user, played by the super-user through the file-system calls.
enum class MayGive { ownerAndGroup, groupAlone, nothing };
MayGive mayGive = MayGive::ownerAndGroup;

void giveAsAUserWould() {
  fileSystem.fchown = [](int fd, uid_t owner, gid_t group) {
    const bool keepsOwner = owner == static_cast<uid_t>(-1);
    if (mayGive == MayGive::nothing || (mayGive == MayGive::groupAlone && !keepsOwner)) {
      errno = EPERM;
      return -1;
    }
    return real.fchown(fd, owner, group);
  };
}

// A shared data file saved by another member of its group keeps the group
// where the owner cannot be kept; where neither can, its group's rights go
// no further than the rights of others.
TEST_F(SavePermissions, GroupIsKeptWhereTheOwnerCannotBe) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user may make files of other owners and groups";
  const struct {
    MayGive may;
    mode_t mode;
    uid_t owner;
    gid_t group;
    mode_t saved;
  } cases[] = {
      {MayGive::ownerAndGroup, 0660, 4321, 4322, 0660},
      {MayGive::groupAlone, 0660, 0, 4322, 0660},
      {MayGive::groupAlone, 02664, 0, 4322, 02664},
      {MayGive::nothing, 0660, 0, 0, 0600},
      {MayGive::nothing, 0664, 0, 0, 0644},
      {MayGive::nothing, 02674, 0, 0, 0644},
  };
  for (const auto& c : cases) {
    const std::string where = "may give " + std::to_string(static_cast<int>(c.may)) + ", " + octal(c.mode);
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", exampleFile);
    ASSERT_EQ(chown("RARE.001", 4321, 4322), 0);
    ASSERT_EQ(chmod("RARE.001", c.mode), 0);
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    mayGive = c.may;
    giveAsAUserWould();
    EXPECT_EQ(updateRescueFile().error, 0) << where;
    // The save leaves the rescue file beside the saved file (the quit
    // removes it after). The backup is a copy, made the same way.
    fileSystem.link = [](const char*, const char*) {
      errno = EPERM;
      return -1;
    };
    program.table[1].have += 1;  // a save that changes nothing writes nothing
    saveDataFile();
    fileSystem = realFileSystem();
    for (const char* file : {"RARE.001", "RARE.001.save", "RARE.001.bak"}) {
      struct stat status = statusOf(file);
      EXPECT_EQ(status.st_uid, c.owner) << where << ", " << file;
      EXPECT_EQ(status.st_gid, c.group) << where << ", " << file;
      EXPECT_EQ(octal(status.st_mode & 07777), octal(c.saved)) << where << ", " << file;
    }
  }
}

}  // namespace
