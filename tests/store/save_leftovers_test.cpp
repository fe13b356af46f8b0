// What saves killed part-way leave behind, and the next save that clears it:
// only the program's own fresh names for the current data file go, and only
// while the run holds the data file's lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

class SaveLeftovers : public InWorkDirectory {
 protected:
  void TearDown() override {
    unlockDataFile();
    InWorkDirectory::TearDown();
  }
};

// A full table, so that a save takes long enough to be cut at many points.
void fillFullTable() {
  program.techName = "KILLED SAVES";
  program.itemCount = tableCapacity;
  for (int slot = 1; slot <= tableCapacity; ++slot) {
    program.table[slot].partNumber = "PART-" + std::to_string(slot);
    program.table[slot].description = "SAVED OVER AND OVER";
    program.table[slot].have = static_cast<float>(slot);
  }
}

// Runs a child that saves, and kills it: after delay, or (delay negative)
// where the child kills itself.
void killASave(std::chrono::microseconds delay) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) saveDataFile();
  }
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

// A child whose save dies at one step, as a kill -9 at that moment would end it.
void dieAtOneStep(void (*inject)()) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    inject();
    saveDataFile();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the injected step was not reached";
}

TEST_F(SaveLeftovers, ManyKilledSavesLeaveOnlyTheDataFileAfterOneNormalSave) {
  writeFile("RARE.001", exampleFile);
  fillFullTable();
  const std::string fullFile = [] {
    saveDataFile();
    return readFile("RARE.001");
  }();
  writeFile("RARE.001", exampleFile);

  // Deaths at the steps that leave something behind: the new file written
  // but not renamed, the old file's second name made, the rename done.
  dieAtOneStep([] {
    fileSystem.fsync = [](int) {
      raise(SIGKILL);
      return 0;
    };
  });
  dieAtOneStep([] {
    fileSystem.rename = [](const char*, const char*) {
      raise(SIGKILL);
      return 0;
    };
  });
  dieAtOneStep([] {
    // The second rename: the new file is in place, the old one not yet the backup.
    static int renames = 0;
    fileSystem.rename = [](const char* from, const char* to) {
      if (++renames == 2) raise(SIGKILL);
      return realFileSystem().rename(from, to);
    };
  });
  std::mt19937 random(20240);
  std::uniform_int_distribution<int> micros(0, 3000);
  for (int i = 0; i < 60; ++i) {
    killASave(std::chrono::microseconds(micros(random)));
    std::string now = readFile("RARE.001");
    ASSERT_TRUE(now == exampleFile || now == fullFile) << "after kill " << i;
  }
  std::set<std::string> debris = directoryNames();
  ASSERT_GT(debris.size(), 3u) << "the killed saves must have left something";

  // Without the lock another run may be saving: nothing of it is touched.
  saveDataFile();
  debris.insert("RARE.001.bak");
  EXPECT_EQ(directoryNames(), debris);

  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  saveDataFile();
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
  EXPECT_EQ(readFile("RARE.001"), fullFile);
}

// Only names that no person would choose: the file's name, the program's
// marker, the process and a count. A technician's own files beside the data
// file, dated or numbered as people number them, stay.
TEST_F(SaveLeftovers, OnlyTheProgramsOwnNamesForThisDataFileGo) {
  const std::set<std::string> leftovers = {
      "rare.001.binwise-123-0.tmp", "rare.001.binwise-4194304-99.old",
      "rare.001.save.binwise-77-3.tmp",  // of the rescue file
  };
  const std::set<std::string> others = {
      "rare.001",       // the data file, found under this name
      "rare.001.save",  // the rescue file
      "rare.001.bak",
      // A technician's own names.
      "rare.001.2025-11.old",
      "rare.001.2026-01.tmp",
      "rare.001.123-0.tmp",
      "rare.001.4-2.old",
      "rare.001.save.2026-01.tmp",
      // Kept-aside work of earlier runs.
      "rare.001.2026-12-25-1041.save",
      "rare.001.2026-12-25-1041-2.save",
      // Near the program's names, but not one of them.
      "rare.001.tmp",
      "rare.001.old",
      "rare.001.binwise.tmp",
      "rare.001.binwise-12.tmp",
      "rare.001.binwise--1-2.tmp",
      "rare.001.binwise-1-.tmp",
      "rare.001.binwise-1-2.tmp~",
      "rare.001.binwise-x1-2.tmp",
      "rare.001.binwise-1-2-3.tmp",
      "rare.001.binwise-1-2.3.tmp",
      "rare.001.binwise1-2.tmp",
      "rare.001.BINWISE-1-2.tmp",
      "rare.001binwise-1-2.tmp",
      "rare.001.binwise-1-2.bak",
      "rare.001.save.binwise-1-2",
      "RARE.001.binwise-1-2.tmp",  // another data file's name
      "notes.001.binwise-1-2.tmp",
  };
  for (const std::string& name : leftovers) writeFile(name, "left");
  for (const std::string& name : others) writeFile(name, "other");
  writeFile("rare.001", exampleFile);
  fs::create_directory("rare.001.binwise-5-5.tmp");  // named so, but no file of ours
  fs::create_symlink("rare.001", "rare.001.binwise-6-6.old");

  ASSERT_TRUE(loadDataFile());
  ASSERT_EQ(lockDataFile(dataFileName()), LockOutcome::held);
  program.techName = "CHANGED";
  saveDataFile();

  std::set<std::string> expected = others;
  expected.insert("rare.001.binwise-5-5.tmp");
  expected.insert("rare.001.binwise-6-6.old");
  EXPECT_EQ(directoryNames(), expected);
  EXPECT_EQ(readFile("rare.001").substr(0, 9), "\"CHANGED ");
  EXPECT_EQ(readFile("rare.001.bak"), exampleFile) << "the backup is the file the save replaced";
  EXPECT_EQ(readFile("rare.001.save"), "other");
  for (const std::string& name : others) {
    if (name != "rare.001" && name != "rare.001.bak") {
      EXPECT_EQ(readFile(name), "other") << name;
    }
  }
}

// With the data file gone, a second name may be the only copy of the data.
TEST_F(SaveLeftovers, SecondNameStaysWhileTheDataFileIsMissing) {
  writeFile("RARE.001.binwise-77-0.old", exampleFile);
  writeFile("RARE.001.binwise-77-0.tmp", "half");
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  fillExample();
  saveDataFile();
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.binwise-77-0.old"}));
  program.techName = "NEXT SAVE";
  saveDataFile();  // the next save, with the data file there, clears it
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
}

// The leftovers of a file reached through a link lie beside its target.
TEST_F(SaveLeftovers, LeftoversBesideTheLinkedFileGo) {
  fs::create_directory("store");
  writeFile("store/real.001", "an older list");
  writeFile("store/real.001.binwise-5-0.tmp", "half");
  writeFile("store/real.001.binwise-5-1.old", exampleFile);
  fs::create_symlink("store/real.001", "RARE.001");
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  fillExample();
  saveDataFile();
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "store"}));
  std::set<std::string> stored;
  for (const auto& entry : fs::directory_iterator("store")) stored.insert(entry.path().filename());
  EXPECT_EQ(stored, (std::set<std::string>{"real.001", "real.001.bak"}));
}

}  // namespace
