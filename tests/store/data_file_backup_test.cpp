// The file a save replaces, kept beside it as the backup: one generation,
// replaced at the next save, never made from nothing, never touched by a
// save that fails.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "store/data_file.h"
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
