// The history through whole runs: what --history says of each change once
// the run has ended every way it can, and once the next start has settled
// what it left: saved by the quit, taken up and saved, kept aside, found
// saved after all, or lost. A run cut off at each step of the quit leaves
// the next start able to tell which.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/history_command.h"
#include "app/run.h"
#include "store/data_file.h"
#include "store/file_system.h"
#include "store/history.h"
#include "terminal/run_ending.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const Key shiftAlone = plainKey(KeyKind::noCharacter);

// From the main menu, a quantity on hand set in the update section, and
// back to the main menu.
std::string setQuantity(const std::string& partNumber, int have) {
  return "3\r1\r" + partNumber + "\r" + std::to_string(have) + "\r\r5\r";
}

// The lines of XY-9 set to 7 and of AB-1234 set to 4, as --history lists them.
const std::string xy7 = "have         XY-9             B3    0 -> 7";
const std::string ab4 = "have         AB-1234          A12   5 -> 4";

// Where the run is cut off, as a kill would: nothing more of it runs.
enum class Cut { nowhere, beforeTheDataFileIsReplaced, afterItIs, afterTheMark };
Cut cutAt = Cut::nowhere;
bool dataFileReplaced = false;

class HistoryRun : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    writeFile("RARE.001", exampleFile);
    cutAt = Cut::nowhere;
    dataFileReplaced = false;
  }

  // A run on a terminal of its own that presses keys.
  RunOutcome run(const std::vector<std::string>& keys) {
    ScriptedTerminal screen;
    for (const std::string& key : keys) {
      if (key.empty()) {
        screen.press(shiftAlone);  // the welcome screen's key
      } else {
        screen.press(key);
      }
    }
    return runBinwise(screen, printer);
  }

  // The lines --history writes for search, each without its date and time.
  static std::vector<std::string> listing(const std::string& search = "LIST") {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    CommandRequest request{.command = Command::showHistory};
    if (search != "LIST") request.operands.push_back(search);
    const CommandAnswer answer = showHistory(request, out);
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(answer.status, 0) << answer.err;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line.starts_with("20") ? line.substr(18) : line);
    return lines;
  }

  // What each line of the history is, read from the file itself (the
  // command starts from a fresh program, which a run cannot have).
  static std::vector<EntryForm> forms() {
    std::istringstream in(readFile("RARE.001.history"));
    std::vector<EntryForm> found;
    for (std::string line; std::getline(in, line);) found.push_back(readHistoryLine(line, 0).form);
    return found;
  }

  // How many marks the history holds.
  static int marks() {
    int count = 0;
    for (EntryForm form : forms()) count += form == EntryForm::saved || form == EntryForm::notSaved ? 1 : 0;
    return count;
  }

  // The one kept-aside name in the directory, or "".
  static std::string keptAside() {
    for (const std::string& name : directoryNames()) {
      if (isKeptAsideName(name)) return name;
    }
    return "";
  }

  // Cuts the quit off where cutAt says.
  static void cutTheQuit() {
    fileSystem.rename = [](const char* from, const char* to) {
      const bool dataFile = std::string(to) == "RARE.001";
      if (dataFile && cutAt == Cut::beforeTheDataFileIsReplaced) throw RunInterrupted{SIGKILL};
      const int renamed = realFileSystem().rename(from, to);
      if (dataFile && cutAt == Cut::afterItIs) throw RunInterrupted{SIGKILL};
      dataFileReplaced = dataFileReplaced || dataFile;
      return renamed;
    };
    fileSystem.fdatasync = [](int fd) {
      const int flushed = realFileSystem().fdatasync(fd);
      if (dataFileReplaced && cutAt == Cut::afterTheMark) throw RunInterrupted{SIGKILL};
      return flushed;
    };
  }
};

TEST_F(HistoryRun, QuitSavesTheChangesOfTheRun) {
  EXPECT_EQ(run({"", setQuantity("XY-9", 7), setQuantity("AB-1234", 4), "6\r"}).status, exitQuit);
  EXPECT_EQ(listing(), (std::vector<std::string>{xy7, ab4}));
  EXPECT_EQ(marks(), 1);
  // A run that changes nothing adds nothing.
  const std::string before = readFile("RARE.001.history");
  EXPECT_EQ(run({"", "6\r"}).status, exitQuit);
  EXPECT_EQ(readFile("RARE.001.history"), before);
}

// The first run's name and number, from the set-up, saved with the quit.
TEST_F(HistoryRun, FirstRunRecordsTheTechnician) {
  fs::remove("RARE.001");
  EXPECT_EQ(run({"A TECHNICIAN\r", "17\r", "", "6\r"}).status, exitQuit);
  EXPECT_EQ(listing(), (std::vector<std::string>{"name                                \"\" -> \"A TECHNICIAN\"",
                                                 "number                              \"\" -> \"17\""}));
}

// A save that fails leaves the changes open, and the quit that then saves
// closes them. A change that the rescue file could not keep is not where
// the next start would look: it waits, and the quit writes it with its mark.
TEST_F(HistoryRun, FailedSaveLeavesTheChangesOpenUntilTheQuitSaves) {
  for (bool rescueFails : {false, true}) {
    SCOPED_TRACE(rescueFails ? "the rescue file failing too" : "the data file refused");
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", exampleFile);
    if (rescueFails) {
      failNextFlushes(3);  // the rescue file's after the change, the data file's, the rescue file's again
    } else {
      fs::permissions("RARE.001", fs::perms(0444));
    }
    std::vector<EntryForm> atTheReport{EntryForm::damaged};
    ScriptedTerminal screen;
    screen.atWait = [&](const ScreenModel& shown) {
      if (trimmedLine(shown, 4).find("Hit any key to return to main menu") == std::string::npos &&
          trimmedLine(shown, 5).find("Hit any key to return to main menu") == std::string::npos) {
        return;
      }
      atTheReport = forms();
      fs::permissions("RARE.001", fs::perms(0644));
    };
    screen.press(shiftAlone);
    screen.press(setQuantity("XY-9", 7));
    screen.press("6\rk6\r");
    EXPECT_EQ(runBinwise(screen, printer).status, exitQuit);
    fileSystem = realFileSystem();
    EXPECT_EQ(atTheReport, rescueFails ? std::vector<EntryForm>{} : std::vector<EntryForm>{EntryForm::change});
    EXPECT_EQ(listing(), std::vector<std::string>{xy7});
    EXPECT_EQ(marks(), 1);
  }
}

// Cut off by break: open until the next start settles the work: "y" and
// the quit save it, "n" keeps it aside, and the history says where.
TEST_F(HistoryRun, BreakLeavesTheChangesOpenForTheOffer) {
  for (const char* answer : {"y\r", "n\r"}) {
    SCOPED_TRACE(answer);
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", exampleFile);
    EXPECT_EQ(run({"", setQuantity("XY-9", 7), "\x03"}).status, exitBreak);
    EXPECT_EQ(listing(), std::vector<std::string>{xy7 + "  (not saved yet)"});

    EXPECT_EQ(run({answer, "", setQuantity("AB-1234", 4), "6\r"}).status, exitQuit);
    if (std::string(answer) == "y\r") {
      EXPECT_EQ(listing(), (std::vector<std::string>{xy7, ab4}));
    } else {
      ASSERT_NE(keptAside(), "");
      EXPECT_EQ(listing(), (std::vector<std::string>{xy7 + "  (not saved: kept aside as " + keptAside() + ")", ab4}));
    }
    EXPECT_EQ(marks(), std::string(answer) == "y\r" ? 1 : 2);
  }
}

// The quit cut off at each of its steps: the next start finds the work
// either still to be saved (and offers it), or in the data file already
// (and says so once), never saved without the data file holding it.
TEST_F(HistoryRun, QuitCutOffAtAnyStepIsSettledByTheNextStart) {
  const struct {
    Cut cut;
    const char* what;
    const char* answer;  // to the next start's offer; "" when it asks nothing
    int marksAfterCut;   // marks the cut run wrote
  } cases[] = {
      {Cut::beforeTheDataFileIsReplaced, "before the data file is replaced, then taken up", "y\r", 0},
      {Cut::beforeTheDataFileIsReplaced, "before the data file is replaced, then kept aside", "n\r", 0},
      {Cut::afterItIs, "after the data file is replaced, before the mark", "", 0},
      {Cut::afterTheMark, "after the mark, before the rescue file goes", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", exampleFile);
    cutAt = c.cut;
    dataFileReplaced = false;
    cutTheQuit();
    EXPECT_EQ(run({"", setQuantity("XY-9", 7), "6\r"}).status, exitBySignal + SIGKILL);
    fileSystem = realFileSystem();
    EXPECT_TRUE(fs::exists("RARE.001.save"));
    EXPECT_EQ(marks(), c.marksAfterCut);
    EXPECT_EQ(listing(), std::vector<std::string>{xy7 + (c.marksAfterCut == 0 ? "  (not saved yet)" : "")});

    // The next start: asked, or not.
    std::vector<std::string> keys = {"", "6\r"};
    if (*c.answer != '\0') keys.insert(keys.begin(), c.answer);
    EXPECT_EQ(run(keys).status, exitQuit);
    const std::string keptAs = keptAside();
    EXPECT_EQ(listing(),
              std::vector<std::string>{keptAs.empty() ? xy7 : xy7 + "  (not saved: kept aside as " + keptAs + ")"});
    EXPECT_EQ(keptAs.empty(), std::string(c.answer) != "n\r");
    EXPECT_EQ(marks(), 1);
    EXPECT_FALSE(fs::exists("RARE.001.save"));
  }
}

// Work that the start cannot read is kept aside, and so are its changes.
TEST_F(HistoryRun, UnreadableWorkIsKeptAsideWithItsChanges) {
  EXPECT_EQ(run({"", setQuantity("XY-9", 7), "\x03"}).status, exitBreak);
  writeFile("RARE.001.save", readFile("RARE.001.save").substr(0, 100));
  EXPECT_EQ(run({"k", "", "6\r"}).status, exitQuit);
  ASSERT_NE(keptAside(), "");
  EXPECT_EQ(listing(), std::vector<std::string>{xy7 + "  (not saved: kept aside as " + keptAside() + ")"});
}

// Open changes whose work the start does not find where it should be (the
// rescue file removed by hand, or left where it was when it could not be
// kept aside): the next run to write after them says they are not known to
// be saved, and saves its own.
TEST_F(HistoryRun, OpenChangesOfWorkNotFoundAreNotKnownToBeSaved) {
  for (bool removedByHand : {true, false}) {
    SCOPED_TRACE(removedByHand ? "removed by hand" : "not kept aside");
    for (const std::string& name : directoryNames()) fs::remove(name);
    writeFile("RARE.001", exampleFile);
    EXPECT_EQ(run({"", setQuantity("XY-9", 7), "\x03"}).status, exitBreak);
    std::vector<std::string> keys = {"", setQuantity("AB-1234", 4), "6\r"};
    if (removedByHand) {
      fs::remove("RARE.001.save");
    } else {
      fileSystem.renameNoReplace = [](const char* from, const char* to) {
        if (std::string(from) != "RARE.001.save") return realFileSystem().renameNoReplace(from, to);
        errno = EACCES;
        return -1;
      };
      keys.insert(keys.begin(), {"n\r", "k"});
    }
    EXPECT_EQ(run(keys).status, exitQuit);
    fileSystem = realFileSystem();
    EXPECT_EQ(listing(), (std::vector<std::string>{xy7 + "  (not saved: not known to be saved)", ab4}));
  }
}

// A run without the lock keeps its work in a file of its own, which no start
// offers: its changes are written only with its save.
TEST_F(HistoryRun, RunWithoutTheLockRecordsItsChangesWhenItSaves) {
  fileSystem.flock = [](int, int) {
    errno = ENOLCK;
    return -1;
  };
  EXPECT_EQ(run({"", setQuantity("XY-9", 7), "\x03"}).status, exitBreak);
  EXPECT_FALSE(fs::exists("RARE.001.history")) << "its work is not where the next start looks";
  EXPECT_EQ(run({"", setQuantity("AB-1234", 4), "6\r"}).status, exitQuit);
  EXPECT_EQ(listing(), std::vector<std::string>{ab4});
}

// A history that cannot be written stops nothing: the screen says so at
// the next prompt, the work is saved, and the end of the run says what the
// history lacks.
TEST_F(HistoryRun, HistoryThatCannotBeWrittenStopsNothing) {
  writeFile("elsewhere", "");
  fs::create_symlink("elsewhere", "RARE.001.history");
  ScriptedTerminal screen;
  screen.keepScreens = true;
  screen.press(shiftAlone);
  screen.press(setQuantity("XY-9", 7));
  screen.press("6\r");
  const RunOutcome outcome = runBinwise(screen, printer);
  EXPECT_EQ(outcome.status, exitQuit);
  EXPECT_TRUE(screen.showedLine(1, "RARE.001.history could not be written: it is a symbolic link"));
  EXPECT_EQ(outcome.notices,
            std::vector<std::string>{
                "binwise: RARE.001.history: it is a symbolic link; changes of this run are missing from it"});
  EXPECT_NE(readFile("RARE.001").find("\"XY-9           \",\"B3  \",7,"), std::string::npos);
  EXPECT_EQ(readFile("elsewhere"), "");
  EXPECT_TRUE(fs::is_symlink("RARE.001.history"));
}

}  // namespace
