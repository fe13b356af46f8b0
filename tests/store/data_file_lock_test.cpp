// The data file's lock against other holders. A flock taken through a
// descriptor of its own stands for another process: flock refuses any other
// open of the directory, in this process or another.

#include "store/data_file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "store/data_file.h"
#include "store/file_system.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Another holder of a directory's lock, as a second run would take it.
class OtherHolder {
 public:
  explicit OtherHolder(const fs::path& directory) : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY)) {}
  ~OtherHolder() { close(fd_); }
  // Tries the lock as another run would: true when it got it.
  bool tryLock() { return flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  void unlock() { flock(fd_, LOCK_UN); }

 private:
  int fd_;
};

class DataFileLockTest : public InWorkDirectory {
 protected:
  void TearDown() override {
    unlockDataFile();
    InWorkDirectory::TearDown();
  }
};

TEST_F(DataFileLockTest, HeldForTheWholeRunThroughSavesAndGoneOnRelease) {
  // A first run: no data file yet.
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  OtherHolder other(".");
  EXPECT_FALSE(other.tryLock()) << "a second run is kept out before the file exists";
  EXPECT_TRUE(dataFileLockCovers("RARE.001"));
  EXPECT_TRUE(dataFileLockCovers("RARE.001.save"));

  fillExample();
  saveDataFile();
  program.techName = "SECOND SAVE";
  saveDataFile();  // the data file replaced by a rename, twice
  EXPECT_FALSE(other.tryLock()) << "the lock does not go with the replaced file";
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}))
      << "the lock adds no file; the second save keeps the first one's file as the backup";

  unlockDataFile();
  EXPECT_FALSE(dataFileLockCovers("RARE.001"));
  EXPECT_TRUE(other.tryLock());
}

TEST_F(DataFileLockTest, HeldElsewhereRefusesAndHoldsNothing) {
  OtherHolder other(".");
  ASSERT_TRUE(other.tryLock());
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::inUse);
  EXPECT_FALSE(dataFileLockCovers("RARE.001"));
  other.unlock();
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::held) << "taking it again does not refuse this process";
}

// A data file reached through a link into another directory is saved there:
// both directories are locked, so runs started in either keep each other out.
TEST_F(DataFileLockTest, LinkIntoAnotherDirectoryLocksThatDirectoryToo) {
  fs::create_directories("shop/van");
  writeFile("shop/RARE.001", exampleFile);
  fs::create_symlink("../RARE.001", "shop/van/RARE.001");

  fs::current_path("shop/van");
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  OtherHolder shop("..");
  EXPECT_FALSE(shop.tryLock()) << "a run in the directory of the file itself is kept out";
  OtherHolder van(".");
  EXPECT_FALSE(van.tryLock()) << "the rescue file goes beside the link";
  unlockDataFile();

  // The other way round: the file's own directory in use refuses a run
  // started beside the link, which then holds nothing.
  ASSERT_TRUE(shop.tryLock());
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::inUse);
  EXPECT_TRUE(van.tryLock());
  fs::current_path(directory);
}

TEST_F(DataFileLockTest, FileSystemThatCannotLockHoldsNothingAndRefusesNothing) {
  fileSystem.flock = [](int, int) {
    errno = ENOLCK;
    return -1;
  };
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::unavailable);
  EXPECT_FALSE(dataFileLockCovers("RARE.001"));
  ASSERT_EQ(directoriesLeftUnlocked().size(), 1u) << "the current directory, once";
  EXPECT_EQ(directoriesLeftUnlocked()[0].directory, ".");
  EXPECT_EQ(directoriesLeftUnlocked()[0].error, ENOLCK);
  fileSystem = realFileSystem();
  OtherHolder other(".");
  EXPECT_TRUE(other.tryLock());
}

// Each directory that cannot be locked is told, also when the other one is
// held: a run started beside the file itself would not be kept out.
TEST_F(DataFileLockTest, DirectoryThatCannotBeLockedIsToldWhateverTheOther) {
  fs::create_directories("shop/van");
  writeFile("shop/RARE.001", exampleFile);
  fs::create_symlink("../RARE.001", "shop/van/RARE.001");
  fs::current_path("shop/van");
  fileSystem.open = [](const char* path, int flags, mode_t mode) {
    if (std::string(path) == "..") {
      errno = EACCES;
      return -1;
    }
    return ::open(path, flags, mode);
  };
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  ASSERT_EQ(directoriesLeftUnlocked().size(), 1u);
  EXPECT_EQ(directoriesLeftUnlocked()[0].directory, "..");
  EXPECT_EQ(directoriesLeftUnlocked()[0].error, EACCES);

  fileSystem = realFileSystem();
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  EXPECT_TRUE(directoriesLeftUnlocked().empty()) << "told for the last attempt only";
  unlockDataFile();
  OtherHolder other("..");
  ASSERT_TRUE(other.tryLock());
  EXPECT_EQ(lockDataFile("RARE.001"), LockOutcome::inUse);
  EXPECT_TRUE(directoriesLeftUnlocked().empty());
  fs::current_path(directory);
}

}  // namespace
