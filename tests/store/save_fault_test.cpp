// Every step of the save fails in turn with each kind of error: the old file
// must stay byte for byte, nothing else may be left, and the message must
// name the cause. The same for every step of bringing the rescue file up
// to date after a change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "store/change.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "store/rescue_file.h"
#include "terminal/console.h"
#include "tests/support/fixtures.h"

namespace {

enum class Step {
  createNew,
  write,
  chmodNew,
  flushNew,
  closeNew,
  rename,
  flushDirectory,
  checkWritable,
  secondName,  // link()
  renameNoReplace,
};

const Step everyStep[] = {Step::createNew, Step::write,  Step::chmodNew,       Step::flushNew,
                          Step::closeNew,  Step::rename, Step::flushDirectory, Step::checkWritable};

const char* stepName(Step step) {
  switch (step) {
    case Step::createNew:
      return "create";
    case Step::write:
      return "write";
    case Step::chmodNew:
      return "fchmod";
    case Step::flushNew:
      return "fsync";
    case Step::closeNew:
      return "close";
    case Step::rename:
      return "rename";
    case Step::flushDirectory:
      return "directory fsync";
    case Step::checkWritable:
      return "access";
    case Step::secondName:
      return "link";
    case Step::renameNoReplace:
      return "rename without replacing";
  }
  return "?";
}

// The fault to inject: the nth call (from 1) of the step fails with error.
struct Fault {
  Step step = Step::createNew;
  int nth = 0;  // 0: no fault, only counting
  int error = 0;
  int calls = 0;
};
Fault fault;

bool failsNow(Step step) {
  if (fault.step != step) return false;
  ++fault.calls;
  if (fault.calls != fault.nth) return false;
  errno = fault.error;
  return true;
}

bool isDirectory(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

const FileSystem real = realFileSystem();

// The history beside the data file, and the new file that becomes it: its
// own faults are tried in the history's tests, and these steps spare it.
bool ofHistory(std::string_view path) { return path.find(".history") != std::string_view::npos; }

bool ofHistory(int fd) {
  char target[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  return n > 0 && ofHistory(std::string_view(target, static_cast<std::size_t>(n)));
}

void injectFaults() {
  fileSystem.open = [](const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) && !ofHistory(path) && failsNow(Step::createNew)) return -1;
    return real.open(path, flags, mode);
  };
  fileSystem.write = [](int fd, const void* buffer, size_t size) -> ssize_t {
    if (!ofHistory(fd) && failsNow(Step::write)) return -1;
    return real.write(fd, buffer, size);
  };
  fileSystem.fchmod = [](int fd, mode_t mode) {
    if (!ofHistory(fd) && failsNow(Step::chmodNew)) return -1;
    return real.fchmod(fd, mode);
  };
  fileSystem.fsync = [](int fd) {
    if (!ofHistory(fd) && failsNow(isDirectory(fd) ? Step::flushDirectory : Step::flushNew)) return -1;
    return real.fsync(fd);
  };
  fileSystem.close = [](int fd) {
    if (!isDirectory(fd) && !ofHistory(fd) && failsNow(Step::closeNew)) {
      real.close(fd);  // a failed close still releases the descriptor
      return -1;
    }
    return real.close(fd);
  };
  fileSystem.rename = [](const char* from, const char* to) {
    if (!ofHistory(to) && failsNow(Step::rename)) return -1;
    return real.rename(from, to);
  };
  fileSystem.access = [](const char* path, int mode) {
    if (failsNow(Step::checkWritable)) return -1;
    return real.access(path, mode);
  };
  fileSystem.link = [](const char* from, const char* to) {
    if (!ofHistory(to) && failsNow(Step::secondName)) return -1;
    return real.link(from, to);
  };
  fileSystem.renameNoReplace = [](const char* from, const char* to) {
    if (!ofHistory(to) && failsNow(Step::renameNoReplace)) return -1;
    return real.renameNoReplace(from, to);
  };
}

class SaveFault : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    writeFile("RARE.001", exampleFile);
    ASSERT_EQ(chmod("RARE.001", 0600), 0);
    // Enough items for the file to take several writes.
    program.techName = "FAULTS";
    fillTable(300);
  }
};

// How many calls of step one undisturbed save makes; the directory is left
// as it was, backup included.
int callsOfOneSave(Step step) {
  std::string before = readFile("RARE.001");
  std::string backup = readFile("RARE.001.bak");
  bool hadBackup = std::filesystem::exists("RARE.001.bak");
  fault = Fault{step, 0, 0, 0};
  saveDataFile();
  writeFile("RARE.001", before);
  chmod("RARE.001", 0600);
  if (hadBackup) {
    writeFile("RARE.001.bak", backup);
  } else {
    std::filesystem::remove("RARE.001.bak");
  }
  return fault.calls;
}

TEST_F(SaveFault, EveryFailingStepKeepsTheOldFileAndCleansUp) {
  injectFaults();
  const struct {
    int error;
    const char* message;
  } errors[] = {
      {ENOSPC, "Disk full"},        {EIO, "Device I/O error"},  {EACCES, "Path/File access error"},
      {EROFS, "Permission denied"}, {EMFILE, "Too many files"},
  };
  for (Step step : everyStep) {
    int calls = callsOfOneSave(step);
    ASSERT_GE(calls, 1) << stepName(step) << " is a step of the save";
    if (step == Step::write) {
      ASSERT_GE(calls, 3) << "the fixture must take several writes";
    }
    for (int nth = 1; nth <= calls; ++nth) {
      for (const auto& e : errors) {
        fault = Fault{step, nth, e.error, 0};
        program.table[0].partNumber = "AS LOADED";
        std::string where = std::string(stepName(step)) + " #" + std::to_string(nth) + ", " + e.message;
        EXPECT_FAILURE(saveDataFile(), e.message) << where;
        EXPECT_EQ(program.table[0].partNumber.str(), "AS LOADED      ") << where << ": the table stays as it was";
        EXPECT_EQ(readFile("RARE.001"), exampleFile) << where;
        struct stat status {};
        EXPECT_EQ(lstat("RARE.001", &status), 0) << where;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << where;
        EXPECT_EQ(status.st_mode & 07777, 0600u) << where;
        EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"}) << where;
      }
    }
  }
}

// The backup as well: with the lock held (so that the save first clears
// what killed saves left) and a backup from an earlier save, every failing
// step leaves that backup as it was.
TEST_F(SaveFault, EveryFailingStepLeavesThePreviousBackupAsItWas) {
  writeFile("RARE.001.bak", "the previous backup");
  ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  injectFaults();
  for (Step step : everyStep) {
    int calls = callsOfOneSave(step);
    for (int nth = 1; nth <= calls; ++nth) {
      writeFile("RARE.001.binwise-4-2.tmp", "left by a killed save");
      fault = Fault{step, nth, EIO, 0};
      std::string where = std::string(stepName(step)) + " #" + std::to_string(nth);
      EXPECT_FAILURE(saveDataFile(), "Device I/O error") << where;
      EXPECT_EQ(readFile("RARE.001"), exampleFile) << where;
      EXPECT_EQ(readFile("RARE.001.bak"), "the previous backup") << where;
      EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"})) << where;
    }
  }
  fault = Fault{};
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
  unlockDataFile();
}

// Without hard links the old file is copied: the save still succeeds and the
// backup is the old file, mode included; a copy that fails fails the save.
TEST_F(SaveFault, WithoutHardLinksTheBackupIsACopy) {
  injectFaults();
  fault = Fault{Step::createNew, 0, 0, 0};
  fileSystem.link = [](const char*, const char*) {
    errno = EPERM;
    return -1;
  };
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001").substr(0, 9), "\"FAULTS  ");
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
  struct stat status {};
  ASSERT_EQ(stat("RARE.001.bak", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));

  const std::string saved = readFile("RARE.001");
  program.techName = "NOT SAVED";
  for (Step step : {Step::createNew, Step::write, Step::flushNew}) {
    // The copy is made after the new file is written: the last call is its.
    fault = Fault{step, callsOfOneSave(step), ENOSPC, 0};
    EXPECT_FAILURE(saveDataFile(), "Disk full") << stepName(step);
    EXPECT_EQ(readFile("RARE.001"), saved) << stepName(step);
    EXPECT_EQ(readFile("RARE.001.bak"), exampleFile) << stepName(step);
    EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"})) << stepName(step);
  }
}

TEST_F(SaveFault, FailedFlushIsNeverRetried) {
  injectFaults();
  fault = Fault{Step::flushNew, 1, EIO, 0};
  EXPECT_FAILURE(saveDataFile(), "Device I/O error");
  EXPECT_EQ(fault.calls, 1);
}

TEST_F(SaveFault, FailureOfTheFirstSaveLeavesNoFile) {
  std::filesystem::remove("RARE.001");
  injectFaults();
  fault = Fault{Step::flushDirectory, 1, EIO, 0};
  EXPECT_FAILURE(saveDataFile(), "Device I/O error");
  EXPECT_TRUE(directoryNames().empty());
}

// Whether the data file holds the table already is read from the disk: a
// read that fails proves nothing, and the save writes.
TEST_F(SaveFault, DataFileThatCannotBeReadBackIsWritten) {
  saveDataFile();
  const std::string saved = readFile("RARE.001");
  std::filesystem::remove("RARE.001.bak");

  // Interrupted reads are tried again: the same file, nothing written.
  fault = Fault{};
  fileSystem.read = [](int fd, void* buffer, size_t size) -> ssize_t {
    if (++fault.calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return real.read(fd, buffer, size);
  };
  EXPECT_FALSE(saveDataFile());
  EXPECT_GE(fault.calls, 2);
  EXPECT_FALSE(std::filesystem::exists("RARE.001.bak"));

  fileSystem.read = [](int, void*, size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  EXPECT_TRUE(saveDataFile());
  EXPECT_EQ(readFile("RARE.001"), saved);
  EXPECT_EQ(readFile("RARE.001.bak"), saved);
}

// The rescue file, brought up to date after a change: first made, or
// replacing the one the run wrote before. Every step of either fails in
// turn at each of its calls.
class RescueFault : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
  }

  // A fresh run on the example file with enough items for several writes;
  // with previous, its rescue file already written once.
  void startRun(bool previous) {
    fault = Fault{};
    fileSystem = realFileSystem();
    for (const std::string& name : directoryNames()) std::filesystem::remove(name);
    resetProgramState();
    useTerminal(terminal);
    writeFile("RARE.001", exampleFile);
    // Made beforehand, so that no step of making it counts.
    writeFile("RARE.001.history", "");
    ASSERT_TRUE(loadDataFile());
    fillTable(300);
    if (previous) {
      ASSERT_EQ(updateRescueFile().error, 0);
      before = readFile("RARE.001.save");
    }
    injectFaults();
  }

  // How many calls of step the next change makes.
  int callsOfOneChange(Step step, bool previous) {
    startRun(previous);
    fault = Fault{step, 0, 0, 0};
    program.table[1].have = 99;
    keepChange({.kind = ChangeKind::quantityOnHand});
    return fault.calls;
  }

  std::string before;  // the rescue file before the change
};

// Whole as it was (or still missing), nothing else left, the run going on,
// the screen saying so; the next change that can be kept puts it right.
TEST_F(RescueFault, EveryFailingStepLeavesThePreviousRescueFileWhole) {
  const Step rescueSteps[] = {Step::createNew,     Step::write,          Step::chmodNew, Step::flushNew,
                              Step::closeNew,      Step::secondName,     Step::rename,   Step::flushDirectory,
                              Step::checkWritable, Step::renameNoReplace};
  std::set<std::string> failed;
  for (bool previous : {false, true}) {
    for (Step step : rescueSteps) {
      const int calls = callsOfOneChange(step, previous);
      for (int nth = 1; nth <= calls; ++nth) {
        const std::string where =
            std::string(previous ? "replacing, " : "first made, ") + stepName(step) + " #" + std::to_string(nth);
        startRun(previous);
        fault = Fault{step, nth, ENOSPC, 0};
        program.table[1].have = 99;
        EXPECT_EQ(endingOf([] { keepChange({.kind = ChangeKind::quantityOnHand}); }).kind, CallEnding::returned)
            << where;
        EXPECT_EQ(readFile("RARE.001"), exampleFile) << where;
        if (step == Step::secondName) {
          // Only a way back for a failed directory flush: the update goes on without.
          EXPECT_EQ(readFile("RARE.001.save"), dataFileContent()) << where;
          EXPECT_EQ(consoleLine(1), "") << where;
          continue;
        }
        if (previous) {
          EXPECT_EQ(readFile("RARE.001.save"), before) << where;
          EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.history", "RARE.001.save"}))
              << where;
        } else {
          EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.history"})) << where;
        }
        EXPECT_EQ(readFile("RARE.001.history"), "") << where << ": no line for work that was not kept";
        EXPECT_EQ(consoleLine(1), "Your work could not be kept in RARE.001.save: Disk full") << where;

        fault = Fault{};
        keepChange({.kind = ChangeKind::quantityOnHand});
        const std::string now = readFile("RARE.001.save");
        saveDataFile();
        EXPECT_EQ(now, readFile("RARE.001")) << where << ": the next change is kept whole";
        failed.insert(stepName(step));
      }
    }
  }
  // The steps that matter most are among those failed.
  for (const char* step : {"write", "fsync", "rename", "rename without replacing", "directory fsync"}) {
    EXPECT_EQ(failed.count(step), 1u) << step;
  }
}

}  // namespace
