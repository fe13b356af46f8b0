// The rescue file: the run's table beside the data file, written after every
// change, never over a file that is not the run's own; what the next start
// finds there, and what it does with it.

#include "store/rescue_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "store/local_time.h"
#include "terminal/run_ending.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// The date and time of a kept-aside name made at time.
std::string stampOf(std::time_t time) { return localTimeText(time, "%Y-%m-%d-%H%M"); }

// The kept-aside names in the current directory.
std::vector<std::string> keptAsideNames() {
  std::vector<std::string> names;
  for (const std::string& name : directoryNames()) {
    if (isKeptAsideName(name)) names.push_back(name);
  }
  return names;
}

// What a link names, or "" when name is no link.
std::string linkTarget(const std::string& name) {
  std::error_code error;
  return fs::is_symlink(name, error) ? fs::read_symlink(name).string() : "";
}

// Removes everything in the current directory.
void emptyDirectory() {
  for (const std::string& name : directoryNames()) fs::remove_all(name);
}

// Each test holds the data file's lock, as a run does.
class RescueFile : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  }
};

TEST_F(RescueFile, HoldsWhatTheSaveWritesAndLeavesTheDataFileAlone) {
  writeFile("RARE.001", "old");
  fillEveryKindOfItem(tableCapacity - 1);
  const RescueUpdate first = updateRescueFile();
  EXPECT_EQ(first.error, 0);
  EXPECT_EQ(first.name, "RARE.001.save");
  EXPECT_EQ(readFile("RARE.001"), "old");
  EXPECT_EQ(program.table[0].partNumber.str(), std::string(15, '\0')) << "the table is left as it was";

  listItem("ONE MORE");
  ASSERT_EQ(updateRescueFile().error, 0);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.save"}))
      << "a rescue file keeps no backup and leaves nothing behind";
  EXPECT_EQ(rescueFileOfThisRun(), "RARE.001.save");
  const std::string kept = readFile("RARE.001.save");
  saveDataFile();
  EXPECT_EQ(kept, readFile("RARE.001")) << "byte for byte what the save writes";
}

// Whatever else has the rescue file's name, before the run's first change
// or after it, stays as it is; the run keeps its work in a file of its own.
TEST_F(RescueFile, NeverWritesOverWhatIsNotItsOwn) {
  struct Case {
    const char* what;
    bool beforeTheFirstChange;
    void (*make)();  // puts it under RARE.001.save
  };
  const Case cases[] = {
      {"another run's rescue file", true, [] { writeFile("RARE.001.save", "another run"); }},
      {"a directory", true, [] { fs::create_directory("RARE.001.save"); }},
      {"a link to a file", true, [] { fs::create_symlink("elsewhere", "RARE.001.save"); }},
      {"a link to nothing", true, [] { fs::create_symlink("missing", "RARE.001.save"); }},
      {"a file put in the run's place", false,
       [] {
         writeFile("put", "another run");
         fs::rename("put", "RARE.001.save");
       }},
      {"a link put in the run's place", false,
       [] {
         fs::create_symlink("elsewhere", "put");
         fs::rename("put", "RARE.001.save");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyDirectory();
    resetProgramState();
    writeFile("elsewhere", "theirs");
    fillExample();
    if (c.beforeTheFirstChange) {
      c.make();
    } else {
      ASSERT_EQ(updateRescueFile().name, "RARE.001.save");
      fs::remove("RARE.001.save");
      c.make();
    }
    const std::string targetBefore = linkTarget("RARE.001.save");
    const bool wasDirectory = fs::is_directory(fs::symlink_status("RARE.001.save"));

    program.table[2].have = 7;
    const RescueUpdate update = updateRescueFile();
    EXPECT_EQ(update.error, 0);
    EXPECT_TRUE(isKeptAsideName(update.name)) << update.name;
    EXPECT_EQ(readFile(update.name), changedExampleFile);
    EXPECT_EQ(rescueFileOfThisRun(), update.name);
    program.table[2].have = 0;
    EXPECT_EQ(updateRescueFile().name, update.name) << "the run's own file from then on";
    EXPECT_EQ(readFile(update.name), exampleFile);

    EXPECT_EQ(linkTarget("RARE.001.save"), targetBefore);
    EXPECT_EQ(fs::is_directory(fs::symlink_status("RARE.001.save")), wasDirectory);
    if (targetBefore.empty() && !wasDirectory) {
      EXPECT_EQ(readFile("RARE.001.save"), "another run");
    }
    EXPECT_EQ(readFile("elsewhere"), "theirs");
    EXPECT_FALSE(fs::exists("missing"));
    EXPECT_EQ(keptAsideNames().size(), 1u);
  }

  // Without the lock another run may be writing that name: never taken.
  emptyDirectory();
  unlockDataFile();
  resetProgramState();
  fillExample();
  const RescueUpdate unlocked = updateRescueFile();
  EXPECT_EQ(unlocked.error, 0);
  EXPECT_TRUE(isKeptAsideName(unlocked.name)) << unlocked.name;
  EXPECT_EQ(readFile(unlocked.name), exampleFile);
  EXPECT_EQ(directoryNames(), std::set<std::string>{unlocked.name});
}

// A link at the rescue file's name is none of the run's: the file it leads
// to is never written nor removed, nor what lies beside it under the names
// of a killed save's leftovers, at the start, while the run keeps its work,
// or at the quit.
TEST_F(RescueFile, LinkAtItsNameIsNeverFollowed) {
  const std::string victims[] = {"victim", "victim.binwise-12-3.tmp", "victim.binwise-12-4.old"};
  auto plantLink = [] {
    fs::create_symlink("victim", "put");
    fs::rename("put", "RARE.001.save");
  };
  for (bool whileRunning : {false, true}) {
    SCOPED_TRACE(whileRunning ? "put in the run's place" : "there at the start");
    emptyDirectory();
    resetProgramState();
    for (const std::string& victim : victims) writeFile(victim, "theirs");
    writeFile("RARE.001", exampleFile);
    plantLink();
    if (!whileRunning) {
      // Unreadable, and kept aside as the link itself.
      EXPECT_EQ(lookAtRescueFile().found, RescueFound::unreadable);
      std::string keptAs;
      ASSERT_EQ(keepRescueFileAside(keptAs), 0);
      EXPECT_EQ(linkTarget(keptAs), "victim");
      plantLink();
    }
    ASSERT_TRUE(loadDataFile());
    program.table[2].have = 7;
    if (whileRunning) {
      fs::remove("RARE.001.save");
      ASSERT_EQ(updateRescueFile().name, "RARE.001.save");
      plantLink();
    }
    program.table[2].have = 8;
    const RescueUpdate update = updateRescueFile();
    EXPECT_EQ(update.error, 0);
    EXPECT_TRUE(isKeptAsideName(update.name)) << update.name;

    saveDataFile();
    removeRescueFileOfThisRun();
    EXPECT_FALSE(fs::exists(update.name)) << "the run's own file goes with the quit";
    EXPECT_EQ(linkTarget("RARE.001.save"), "victim");
    for (const std::string& victim : victims) EXPECT_EQ(readFile(victim), "theirs") << victim;
  }
}

TEST_F(RescueFile, RemovedByItsNameOnlyWhileItIsTheFileTheRunWrote) {
  fillExample();
  ASSERT_EQ(updateRescueFile().error, 0);
  removeRescueFileOfThisRun();
  EXPECT_TRUE(directoryNames().empty());
  EXPECT_EQ(rescueFileOfThisRun(), "");

  ASSERT_EQ(updateRescueFile().error, 0);
  writeFile("other", "another run");
  fs::rename("other", "RARE.001.save");
  removeRescueFileOfThisRun();
  EXPECT_EQ(readFile("RARE.001.save"), "another run");
  EXPECT_EQ(rescueFileOfThisRun(), "");
}

// A kept-aside name says when it was made, never replaces another file, and
// is nothing that a save takes for a leftover of a killed save.
TEST_F(RescueFile, KeptAsideUnderANameOfItsTimeNeverOverAnother) {
  // Taken for this minute and the next, whichever the keeping falls in.
  const std::time_t now = std::time(nullptr);
  const std::string minutes[] = {stampOf(now), stampOf(now + 60)};
  for (const std::string& minute : minutes) writeFile("RARE.001." + minute + ".save", "taken " + minute);

  writeFile("RARE.001.save", "first");
  std::string first;
  ASSERT_EQ(keepRescueFileAside(first), 0);
  EXPECT_TRUE(first == "RARE.001." + minutes[0] + "-2.save" || first == "RARE.001." + minutes[1] + "-2.save") << first;
  EXPECT_EQ(readFile(first), "first");
  EXPECT_EQ(rescueFileKeptAside(), first);
  EXPECT_FALSE(rescueFileWaits());

  // Without the exclusive rename, through a second name.
  fileSystem.renameNoReplace = [](const char*, const char*) {
    errno = EINVAL;
    return -1;
  };
  writeFile("RARE.001.save", "second");
  std::string second;
  ASSERT_EQ(keepRescueFileAside(second), 0);
  EXPECT_TRUE(isKeptAsideName(second)) << second;
  EXPECT_NE(second, first);
  EXPECT_EQ(readFile(second), "second");
  fileSystem = realFileSystem();

  // Not a file: kept aside all the same.
  fs::create_directory("RARE.001.save");
  std::string third;
  ASSERT_EQ(keepRescueFileAside(third), 0);
  EXPECT_TRUE(fs::is_directory(third));

  for (const std::string& minute : minutes) {
    EXPECT_EQ(readFile("RARE.001." + minute + ".save"), "taken " + minute);
  }
  const std::set<std::string> before = directoryNames();
  fillExample();
  saveDataFile();  // with the lock: the leftovers of killed saves go
  std::set<std::string> after = before;
  after.insert("RARE.001");
  EXPECT_EQ(directoryNames(), after);
}

// What the start finds under the rescue file's name and about the data file.
TEST_F(RescueFile, LookTellsWhatTheStartFinds) {
  // The example file in other bytes: texts short or unquoted, another count
  // in the header, numbers in other forms.
  const std::string exampleOtherwise =
      "\"A TECHNICIAN\",17,9,1,no,no\r\n"
      "AB-1234,\"A12\",5.0,1E1,\"DRUM UNIT\",12.50\r\n"
      "\"XY-9\",B3,0,2.50,\"FUSER LAMP\",\"7\"\r\n";
  const std::string example(exampleFile);
  const std::string cutShort = example.substr(0, example.size() - 12);
  enum Thing { none, file, directoryOf, linkToExample };
  struct Case {
    const char* what;
    Thing rescue;
    std::string rescueBytes;
    Thing dataFile;
    std::string dataFileBytes;
    RescueFound found;
    std::string problem;
    int items;
    std::string dataFileProblem;
  };
  const Case cases[] = {
      {"nothing", none, "", file, example, RescueFound::none, "", 0, ""},
      {"the data file's bytes", file, example, file, example, RescueFound::sameAsDataFile, "", 2, ""},
      {"the data file's table", file, example, file, exampleOtherwise, RescueFound::sameAsDataFile, "", 2, ""},
      {"another table", file, std::string(changedExampleFile), file, example, RescueFound::differs, "", 2, ""},
      {"no data file", file, example, none, "", RescueFound::differs, "", 2, ""},
      {"a data file that cannot be read", file, example, file, cutShort, RescueFound::differs, "", 2,
       "Input past end of file"},
      {"a data file that is a directory", file, example, directoryOf, "", RescueFound::differs, "", 2,
       "Path/File access error"},
      {"a torn rescue file", file, cutShort, file, example, RescueFound::unreadable, "Input past end of file", 0, ""},
      {"a directory", directoryOf, "", file, example, RescueFound::unreadable, "it is not a file", 0, ""},
      {"a link", linkToExample, "", file, example, RescueFound::unreadable, "it is not a file", 0, ""},
  };
  const std::time_t changed = 1798186860;  // 2026-12-25, about 10:41
  const std::time_t saved = changed - 86400;
  auto make = [](const std::string& name, Thing thing, const std::string& bytes, std::time_t time) {
    switch (thing) {
      case none:
        return;
      case file:
        writeFile(name, bytes);
        break;
      case directoryOf:
        fs::create_directory(name);
        break;
      case linkToExample:
        writeFile("example", exampleFile);
        fs::create_symlink("example", name);
        break;
    }
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyDirectory();
    make("RARE.001", c.dataFile, c.dataFileBytes, saved);
    make("RARE.001.save", c.rescue, c.rescueBytes, changed);
    const std::set<std::string> names = directoryNames();

    const RescueLook look = lookAtRescueFile();

    EXPECT_EQ(look.found, c.found);
    EXPECT_EQ(look.problem, c.problem);
    EXPECT_EQ(look.items, c.items);
    if (c.rescue != none) {
      EXPECT_EQ(look.changed, changed);
    }
    if (c.found == RescueFound::differs || c.found == RescueFound::sameAsDataFile) {
      EXPECT_EQ(look.dataFileExists, c.dataFile != none);
      EXPECT_EQ(look.dataFileProblem, c.dataFileProblem);
      if (c.dataFileProblem.empty() && c.dataFile != none) {
        EXPECT_EQ(look.dataFileItems, 2);
        EXPECT_EQ(look.dataFileSaved, saved);
      }
    }
    EXPECT_EQ(directoryNames(), names) << "looking changes nothing";
    EXPECT_EQ(program.itemCount, 0);
    EXPECT_EQ(program.table[1].partNumber.str(), std::string(15, '\0'));
  }
}

// Taken up, the rescue file's table is the run's, as if loaded, the data
// file's name fixed as a load fixes it; from then on it is the run's file.
TEST_F(RescueFile, TakenUpItIsTheRunsTableAndTheRunsFile) {
  writeFile("rare.001", exampleFile);
  writeFile("rare.001.save", changedExampleFile);
  takeUpRescueFile();
  EXPECT_EQ(program.itemCount, 2);
  EXPECT_EQ(program.previousCount, 2);
  EXPECT_EQ(program.techName, "A TECHNICIAN   ");
  EXPECT_EQ(program.table[2].have, 7.0f);
  EXPECT_EQ(rescueFileOfThisRun(), "rare.001.save");
  writeFile("RARE.001", "another list");
  EXPECT_EQ(dataFileName(), "rare.001");

  program.table[2].have = 0;
  ASSERT_EQ(updateRescueFile().error, 0);
  EXPECT_EQ(readFile("rare.001.save"), exampleFile);
  EXPECT_EQ(readFile("rare.001"), exampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "rare.001", "rare.001.save"}));

  resetProgramState();
  fs::remove("RARE.001");
  writeFile("rare.001.save", changedExampleFile.substr(0, 100));
  EXPECT_FAILURE(takeUpRescueFile(), "Input past end of file");
}

// After a failed save the technician is told the rescue file's name only
// when it holds the table as it stands; an update that failed is tried again.
TEST_F(RescueFile, FailedSaveNamesItOnlyWhenItHoldsTheTable) {
  writeFile("RARE.001", exampleFile);
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(rescueFileForFailedSave(), "") << "nothing changed: the data file holds the table";
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});

  static int failingFlushes;
  fileSystem.fsync = [](int fd) {
    if (failingFlushes == 0) return realFileSystem().fsync(fd);
    --failingFlushes;
    errno = EIO;
    return -1;
  };
  program.table[2].have = 7;
  failingFlushes = 1;
  EXPECT_EQ(updateRescueFile().error, EIO);
  EXPECT_EQ(rescueFileForFailedSave(), "RARE.001.save") << "tried again";
  EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile);

  program.table[2].have = 0;
  failingFlushes = 2;
  EXPECT_EQ(updateRescueFile().error, EIO);
  EXPECT_EQ(rescueFileForFailedSave(), "");
  EXPECT_EQ(readFile("RARE.001.save"), changedExampleFile) << "the file as it was";
}

}  // namespace
