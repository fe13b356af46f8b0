// What saves killed part-way leave behind, and the next save that clears it:
// only the program's own fresh names for the current data file, and only
// while the run holds the data file's lock; the file before the data file,
// which a save killed between its renames leaves under a second name, made
// the backup that save would have made it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// The process id of the last child that dieAtOneStep ran.
pid_t lastChild = 0;

// A child whose save dies at one step, as a kill -9 at that moment would end it.
void dieAtOneStep(void (*inject)()) {
  pid_t child = fork();
  lastChild = child;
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
  // The second name a copy of the data file, which goes whenever it was made.
  for (const std::string& name : leftovers) writeFile(name, name.ends_with(".old") ? exampleFile : "left");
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

// Sets a file's time of last change, seconds after a moment long ago.
void changedAt(const std::string& name, int seconds) {
  const struct timespec time[2] = {{1'000'000'000 + seconds, 0}, {1'000'000'000 + seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), time, AT_SYMLINK_NOFOLLOW), 0) << name;
}

// The names in the current directory and what each holds.
std::map<std::string, std::string> directoryContents() {
  std::map<std::string, std::string> contents;
  for (const std::string& name : directoryNames()) contents[name] = readFile(name);
  return contents;
}

// A second name left by a killed save, beside a data file that holds what
// the save writes (so that it writes nothing and shows what the clearing
// did): it goes when it is the data file or the backup (the same file, or
// a copy); it becomes the backup when it is the file before the data file
// and after the backup, which a save killed between its two renames leaves
// there; otherwise it stays, as a file of unknown use. Beside the rescue
// file, which keeps no backup, every earlier one goes.
TEST_F(SaveLeftovers, SecondNameGoesBecomesTheBackupOrStays) {
  const std::string data(exampleFile);
  const std::string first = "RARE.001.binwise-11-0.old", second = "RARE.001.binwise-12-0.old";
  const std::string rescueFirst = "RARE.001.save.binwise-13-0.old", rescueSecond = "RARE.001.save.binwise-14-0.old";
  struct File {
    std::string name;
    std::string bytes;  // "" for a second name of linkOf
    int changed = 0;
    std::string linkOf{};
  };
  struct Case {
    const char* what;
    std::vector<File> leftovers;
    bool backup;                               // a backup "gen0" from 100 s
    std::map<std::string, std::string> after;  // beside RARE.001 and RARE.001.save
  };
  const Case cases[] = {
      {"the file before the data file", {{first, "gen1", 200}}, true, {{"RARE.001.bak", "gen1"}}},
      {"the file before the data file, no backup yet", {{first, "gen1", 200}}, false, {{"RARE.001.bak", "gen1"}}},
      {"the newer of two such files",
       {{first, "gen1", 200}, {second, "gen1/2", 150}},
       true,
       {{"RARE.001.bak", "gen1"}, {second, "gen1/2"}}},
      {"a second name of the data file", {{first, "", 0, "RARE.001"}}, true, {{"RARE.001.bak", "gen0"}}},
      {"a second name of the backup", {{first, "", 0, "RARE.001.bak"}}, true, {{"RARE.001.bak", "gen0"}}},
      {"a copy of the data file", {{first, data, 300}}, true, {{"RARE.001.bak", "gen0"}}},
      {"a copy of the backup", {{first, "gen0", 100}}, true, {{"RARE.001.bak", "gen0"}}},
      {"newer than the data file", {{first, "newer", 400}}, true, {{"RARE.001.bak", "gen0"}, {first, "newer"}}},
      {"older than the backup", {{first, "older", 50}}, true, {{"RARE.001.bak", "gen0"}, {first, "older"}}},
      {"earlier rescue files",
       {{rescueFirst, "work 1", 200}, {rescueSecond, "work 2", 250}},
       true,
       {{"RARE.001.bak", "gen0"}}},
      {"a rescue file newer than the rescue file",
       {{rescueFirst, "work 3", 400}},
       true,
       {{"RARE.001.bak", "gen0"}, {rescueFirst, "work 3"}}},
  };
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", data);
    changedAt("RARE.001", 300);
    writeFile("RARE.001.save", "work");
    changedAt("RARE.001.save", 300);
    if (c.backup) {
      writeFile("RARE.001.bak", "gen0");
      changedAt("RARE.001.bak", 100);
    }
    for (const File& leftover : c.leftovers) {
      if (!leftover.linkOf.empty()) {
        fs::create_hard_link(leftover.linkOf, leftover.name);
        continue;
      }
      writeFile(leftover.name, leftover.bytes);
      changedAt(leftover.name, leftover.changed);
    }
    resetProgramState();
    fillExample();

    EXPECT_FALSE(saveDataFile());

    std::map<std::string, std::string> expected = c.after;
    expected["RARE.001"] = data;
    expected["RARE.001.save"] = "work";
    EXPECT_EQ(directoryContents(), expected);
  }
}

// A save killed between its steps, then the next save of the same table:
// the data file and its backup as one save that ended would have left them,
// the backup holding the file before, whether the save was killed before
// the new file took the data file's name or after, before the old file
// took the backup's; with a second name of the old file, or a copy.
TEST_F(SaveLeftovers, SaveKilledBetweenItsRenamesCostsTheBackupNothing) {
  static bool withoutHardLinks;
  static int killedRename;  // the rename that does not happen
  for (bool hardLinks : {true, false}) {
    for (int rename : {1, 2}) {
      SCOPED_TRACE(std::string(hardLinks ? "a second name" : "a copy") + ", killed before rename " +
                   std::to_string(rename));
      for (const std::string& name : directoryNames()) fs::remove(name);
      writeFile("RARE.001.bak", "gen0");
      changedAt("RARE.001.bak", 100);
      writeFile("RARE.001", exampleFile);
      changedAt("RARE.001", 200);
      resetProgramState();
      fillExample();
      program.techName = "KILLED SAVE";
      withoutHardLinks = !hardLinks;
      killedRename = rename;
      dieAtOneStep([] {
        static int renames = 0;
        if (withoutHardLinks) {
          fileSystem.link = [](const char*, const char*) {
            errno = EPERM;
            return -1;
          };
        }
        fileSystem.rename = [](const char* from, const char* to) {
          if (++renames == killedRename) raise(SIGKILL);
          return realFileSystem().rename(from, to);
        };
      });
      ASSERT_EQ(directoryNames().count("RARE.001.binwise-" + std::to_string(lastChild) + "-0.old"), 1u)
          << "the killed save's second name";

      ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
      saveDataFile();
      EXPECT_EQ(readFile("RARE.001"), "\"KILLED SAVE    \"" + std::string(exampleFile.substr(17)));
      EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
      EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
      unlockDataFile();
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
  writeFile("store/real.001.binwise-5-1.old", "an older list");  // a copy of the file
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
