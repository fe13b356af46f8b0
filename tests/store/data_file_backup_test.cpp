// The file a save replaces, kept beside it as the backup: one generation,
// replaced at the next save that changes the file, never made from nothing,
// never touched by a save that fails or has nothing to change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "store/data_file.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "terminal/run_ending.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

using DataFileBackup = InWorkDirectory;

// The file of the example after the name was changed to name.
std::string exampleNamed(const std::string& name) {
  return "\"" + padded(name, 15) + std::string(exampleFile.substr(16));
}

TEST_F(DataFileBackup, HoldsTheFileBeforeTheLastSave) {
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chmod("RARE.001", 0640), 0);
  ASSERT_TRUE(loadDataFile());
  program.techName = "FIRST SAVE";
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001"), exampleNamed("FIRST SAVE"));
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
  EXPECT_EQ(fs::status("RARE.001.bak").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(backupFileName(), "RARE.001.bak");

  program.techName = "SECOND SAVE";
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001"), exampleNamed("SECOND SAVE"));
  EXPECT_EQ(readFile("RARE.001.bak"), exampleNamed("FIRST SAVE"));
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));

  // Renamed to the data file, it brings back the list as it was.
  fs::rename("RARE.001.bak", "RARE.001");
  resetProgramState();
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.techName, padded("FIRST SAVE", 15));
}

TEST_F(DataFileBackup, IsNamedAfterTheFileTheDataFileIs) {
  writeFile("rare.001", exampleFile);
  ASSERT_TRUE(loadDataFile());
  program.techName = "FOUND";
  saveDataFile();
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"rare.001", "rare.001.bak"}));
  EXPECT_EQ(backupFileName(), "rare.001.bak");

  // Through a symbolic link: beside the file it leads to, the link kept.
  fs::remove("rare.001");
  fs::remove("rare.001.bak");
  fs::create_directory("store");
  writeFile("store/real.001", exampleFile);
  fs::create_symlink("store/real.001", "RARE.001");
  resetProgramState();
  ASSERT_TRUE(loadDataFile());
  program.techName = "LINKED";
  saveDataFile();
  EXPECT_TRUE(fs::is_symlink("RARE.001"));
  EXPECT_EQ(readFile("store/real.001"), exampleNamed("LINKED"));
  EXPECT_EQ(readFile("store/real.001.bak"), exampleFile);
  EXPECT_EQ(backupFileName(), "store/real.001.bak");
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "store"}));
}

// A link at the backup's name is replaced by the backup, never followed:
// what it leads to is neither written nor made, whether the backup is a
// second name of the old file or, without hard links, a copy of it.
TEST_F(DataFileBackup, LinkAtItsNameIsReplacedNotFollowed) {
  for (bool hardLinks : {true, false}) {
    for (const char* target : {"victim", "missing"}) {
      SCOPED_TRACE(std::string(hardLinks ? "a second name, " : "a copy, ") + "a link to " + target);
      for (const std::string& name : directoryNames()) fs::remove_all(name);
      fileSystem = realFileSystem();
      if (!hardLinks) {
        fileSystem.link = [](const char*, const char*) {
          errno = EPERM;
          return -1;
        };
      }
      writeFile("RARE.001", exampleFile);
      writeFile("victim", "theirs");
      fs::create_symlink(target, "RARE.001.bak");
      resetProgramState();
      ASSERT_TRUE(loadDataFile());
      program.techName = "CHANGED";
      EXPECT_TRUE(saveDataFile());
      EXPECT_FALSE(fs::is_symlink("RARE.001.bak"));
      EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
      EXPECT_EQ(readFile("RARE.001"), exampleNamed("CHANGED"));
      EXPECT_EQ(readFile("victim"), "theirs");
      EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "victim"}));
    }
  }
}

// Marks a file as last changed long ago, so that any write shows in its time.
void ageFile(const char* path) {
  const struct timespec longAgo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path, longAgo, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What a file is on the disk, to see that a save left it alone.
struct FileOnDisk {
  std::string bytes;
  ino_t inode = 0;
  std::int64_t modified = 0;  // in nanoseconds
  mode_t mode = 0;
  bool operator==(const FileOnDisk&) const = default;
};

FileOnDisk onDisk(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return {};
  return {readFile(path), status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec,
          status.st_mode & 07777};
}

// A quit without changes must not turn the backup into a second copy of the
// same list: the backup would lose the list before the last change. Only a
// file of the very same bytes counts as unchanged.
TEST_F(DataFileBackup, SaveOfTheSameBytesWritesNothingAndKeepsTheBackup) {
  std::string sameSizeOneByteOff(exampleFile);
  sameSizeOneByteOff[sameSizeOneByteOff.find("5,10")] = '6';
  const struct {
    const char* name;
    std::string held;  // the data file before the save
    mode_t mode;
    bool written;
  } cases[] = {
      {"the same bytes", std::string(exampleFile), 0644, false},
      {"the same bytes, read-only", std::string(exampleFile), 0444, false},
      {"one byte off", sameSizeOneByteOff, 0644, true},
      {"one byte short", std::string(exampleFile.substr(0, exampleFile.size() - 1)), 0644, true},
      {"a line more", std::string(exampleFile) + std::string(exampleFile.substr(0, 80)), 0644, true},
      {"the same list, ended by Ctrl-Z", std::string(exampleFile) + "\x1a", 0644, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("RARE.001");
    writeFile("RARE.001", c.held);
    writeFile("RARE.001.bak", "the list before the last change");
    ASSERT_EQ(chmod("RARE.001", c.mode), 0);
    ageFile("RARE.001");
    ageFile("RARE.001.bak");
    const FileOnDisk file = onDisk("RARE.001"), backup = onDisk("RARE.001.bak");
    resetProgramState();
    fillExample();

    EXPECT_EQ(saveDataFile(), c.written);

    EXPECT_EQ(program.table[0].partNumber.str(), "A TECHNICIAN   ") << "the header record is filled either way";
    EXPECT_EQ(readFile("RARE.001"), exampleFile);
    if (c.written) {
      EXPECT_EQ(onDisk("RARE.001.bak"), file) << "the replaced file becomes the backup";
    } else {
      EXPECT_EQ(onDisk("RARE.001"), file);
      EXPECT_EQ(onDisk("RARE.001.bak"), backup);
    }
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
    chmod("RARE.001", 0644);
  }
}

// Through a symbolic link the file compared is the one it leads to; the link
// and both files stay, and a change still replaces the file behind the link.
TEST_F(DataFileBackup, SaveOfTheSameBytesThroughALinkWritesNothing) {
  fs::create_directory("store");
  writeFile("store/real.001", exampleFile);
  writeFile("store/real.001.bak", "the list before the last change");
  fs::create_symlink("store/real.001", "RARE.001");
  ageFile("store/real.001");
  ageFile("store/real.001.bak");
  ageFile("RARE.001");
  const FileOnDisk file = onDisk("store/real.001"), backup = onDisk("store/real.001.bak");
  struct stat link {};
  ASSERT_EQ(lstat("RARE.001", &link), 0);
  ASSERT_TRUE(loadDataFile());

  EXPECT_FALSE(saveDataFile());
  EXPECT_EQ(onDisk("store/real.001"), file);
  EXPECT_EQ(onDisk("store/real.001.bak"), backup);
  struct stat linkAfter {};
  ASSERT_EQ(lstat("RARE.001", &linkAfter), 0);
  EXPECT_EQ(linkAfter.st_ino, link.st_ino);
  EXPECT_EQ(linkAfter.st_mtim.tv_sec, link.st_mtim.tv_sec);

  program.techName = "CHANGED";
  EXPECT_TRUE(saveDataFile());
  EXPECT_TRUE(fs::is_symlink("RARE.001"));
  EXPECT_EQ(readFile("store/real.001"), exampleNamed("CHANGED"));
  EXPECT_EQ(readFile("store/real.001.bak"), exampleFile);
}

// With no file to replace there is nothing to keep, and an older backup
// stays: it is the technician's, not this save's.
TEST_F(DataFileBackup, FirstSaveLeavesAnOlderBackupAlone) {
  writeFile("RARE.001.bak", "an older list");
  fillExample();
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(readFile("RARE.001.bak"), "an older list");
}

// A backup that cannot be kept fails the save, naming the backup, with the
// data file as it was: the backup never holds anything but the file before
// the last save.
TEST_F(DataFileBackup, BackupThatCannotBeKeptFailsTheSave) {
  writeFile("RARE.001", exampleFile);
  ASSERT_TRUE(fs::create_directory("RARE.001.bak"));
  writeFile("RARE.001.bak/inside", "kept");
  ASSERT_TRUE(loadDataFile());
  program.techName = "NOT SAVED";
  try {
    saveDataFile();
    ADD_FAILURE() << "the save succeeded";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.message, "Path/File access error");
    EXPECT_EQ(failure.file, "RARE.001.bak");
  }
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(readFile("RARE.001.bak/inside"), "kept");
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
}

}  // namespace
