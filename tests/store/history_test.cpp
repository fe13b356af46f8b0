// The history beside the data file: each change as its line and back, the
// lines that are damaged, reading it a line at a time with the marks ahead,
// and the file itself: never through a link, never wider than the data
// file, only appended to, a failed write waiting for the next.

#include "store/history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "store/change.h"
#include "store/data_file_lock.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::time_t christmasMorning = 1798195267;  // 2026-12-25 10:41:07 UTC

// Local time as TZ gives it, for as long as it lives.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* now = std::getenv("TZ")) previous_ = now;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// The lines of text, each without its line end.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// In a directory of its own, beside the data file.
class HistoryFile : public InWorkDirectory {};

TEST(HistoryLine, EachChangeIsOneLineOfSixFieldsAndReadsBack) {
  InventoryRecord drum = itemRecord("AB-1234", "A12", 5, 10, "12.50", "DRUM UNIT");
  const struct {
    const char* zone;
    Change change;
    std::string line;
  } cases[] = {
      {"UTC0",
       {ChangeKind::quantityOnHand, padded("AB-1234", 15), "A12 ", "5", "7"},
       "2026-12-25T10:41:07+00:00\thave\tAB-1234\tA12\t5\t7\n"},
      {"CET-1",
       {ChangeKind::itemEntered, padded("AB-1234", 15), "A12 ", "", itemValues(drum)},
       "2026-12-25T11:41:07+01:00\tentered\tAB-1234\tA12\t\thave 5, want 10, price \"12.50\", description \"DRUM "
       "UNIT\"\n"},
      {"<-0330>3:30",
       {ChangeKind::itemDeleted, padded("AB-1234", 15), "A12 ", itemValues(drum), ""},
       "2026-12-25T07:11:07-03:30\tdeleted\tAB-1234\tA12\thave 5, want 10, price \"12.50\", description \"DRUM "
       "UNIT\"\t\n"},
      {"UTC0",
       {ChangeKind::quantityWanted, padded("XY-9", 15), "B3  ", "2.5", "1E+07"},
       "2026-12-25T10:41:07+00:00\twant\tXY-9\tB3\t2.5\t1E+07\n"},
      {"UTC0",
       {ChangeKind::bin, padded("XY-9", 15), "B3  ", "B3  ", " B 4"},
       "2026-12-25T10:41:07+00:00\tbin\tXY-9\tB3\tB3\t B 4\n"},
      {"UTC0",
       {ChangeKind::price, padded("XY-9", 15), "B3  ", "7       ", "7.25    "},
       "2026-12-25T10:41:07+00:00\tprice\tXY-9\tB3\t7\t7.25\n"},
      // Every byte as its glyph: e acute, a tab's and a line end's, a block.
      {"UTC0",
       {ChangeKind::description, padded("XY-9", 15), "B3  ", padded("  LAMP", 31), padded("\x82T\x09\x0A\xDB", 31)},
       "2026-12-25T10:41:07+00:00\tdescription\tXY-9\tB3\t  LAMP\t\xC3\xA9T\xE2\x97\x8B\xE2\x97\x99\xE2\x96\x88\n"},
      {"UTC0",
       {ChangeKind::partNumber, padded("XY-9", 15), "B3  ", padded("XY-9", 15), padded("", 15)},
       "2026-12-25T10:41:07+00:00\tpart-number\tXY-9\tB3\tXY-9\t\n"},
      {"UTC0",
       {ChangeKind::technicianName, "", "", "", "Marguerite Technician-Smith"},
       "2026-12-25T10:41:07+00:00\tname\t\t\t\tMarguerite Technician-Smith\n"},
      {"UTC0", {ChangeKind::technicianNumber, "", "", "17", "42"}, "2026-12-25T10:41:07+00:00\tnumber\t\t\t17\t42\n"},
      // The sheet's name is not the data's: UTF-8 kept, anything else '?'.
      {"UTC0",
       {ChangeKind::itemsImported, "", "", "", "12 items from caf\xC3\xA9\t\xFF.csv"},
       "2026-12-25T10:41:07+00:00\timport\t\t\t\t12 items from caf\xC3\xA9??.csv\n"},
      {"UTC0",
       {ChangeKind::quantityCounted, padded("AB-1234", 15), "A12 ", "5", "4"},
       "2026-12-25T10:41:07+00:00\tcount\tAB-1234\tA12\t5\t4\n"},
      {"UTC0",
       {ChangeKind::quantityReceived, padded("AB-1234", 15), "A12 ", "4", "14"},
       "2026-12-25T10:41:07+00:00\tdelivery\tAB-1234\tA12\t4\t14\n"},
  };
  for (const auto& c : cases) {
    TimeZone zone(c.zone);
    Change change = c.change;
    change.time = christmasMorning;
    SCOPED_TRACE(std::string(historyWord(change.kind)) + " in " + c.zone);
    const std::string line = historyLine(change);
    EXPECT_EQ(line, c.line);

    const HistoryEntry entry = readHistoryLine(line.substr(0, line.size() - 1), 7);
    EXPECT_EQ(entry.form, EntryForm::change);
    EXPECT_EQ(entry.line, 7);
    EXPECT_EQ(entry.kind, change.kind);
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> split;
      std::istringstream in(line.substr(0, line.size() - 1));
      for (std::string field; std::getline(in, field, '\t');) split.push_back(field);
      if (line[line.size() - 2] == '\t') split.push_back("");
      return split;
    }();
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(entry.when, fields[0]);
    EXPECT_EQ(entry.partNumber, fields[2]);
    EXPECT_EQ(entry.bin, fields[3]);
    EXPECT_EQ(entry.oldValue, fields[4]);
    EXPECT_EQ(entry.newValue, fields[5]);
  }
  EXPECT_EQ(historyWord(ChangeKind::partNumberOrder), "") << "the order changes no value";
}

TEST(HistoryLine, DamagedLinesAreToldFromWholeOnes) {
  const std::string when = "2026-12-25T10:41:07+01:00";
  const std::string whole = when + "\thave\tAB-1\tA1\t5\t7";
  const struct {
    const char* what;
    std::string line;
    EntryForm form;
  } cases[] = {
      {"a whole change", whole, EntryForm::change},
      {"a CR an editor left at its end", whole + "\r", EntryForm::change},
      {"a leap second", "2026-12-31T23:59:60+00:00\thave\tAB-1\tA1\t5\t7", EntryForm::change},
      {"a saved mark", when + "\tsaved\t\t\t\t", EntryForm::saved},
      {"a not-saved mark", when + "\tnot-saved\t\t\t\tkept aside as RARE.001.2026-12-25-1041.save",
       EntryForm::notSaved},
      {"cut short", whole.substr(0, 33), EntryForm::damaged},
      {"cut after a separator", when + "\thave\tAB-1\tA1\t5", EntryForm::damaged},
      {"a field too many", whole + "\t8", EntryForm::damaged},
      {"empty", "", EntryForm::damaged},
      {"a month 13", "2026-13-25T10:41:07+01:00\thave\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"a day 0", "2026-12-00T10:41:07+01:00\thave\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"the hour 24", "2026-12-25T24:00:00+01:00\thave\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"a blank for the T", "2026-12-25 10:41:07+01:00\thave\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"an offset without its colon", "2026-12-25T10:41:07+0100\thave\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"no offset", "2026-12-25T10:41:07\thave\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"Z for the offset", "2026-12-25T10:41:07Z\thave\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"a word not known", when + "\thaves\tAB-1\tA1\t5\t7", EntryForm::damaged},
      {"a mark in capitals", when + "\tSaved\t\t\t\t", EntryForm::damaged},
      {"a byte that is no UTF-8", when + "\thave\tAB-\xFF\tA1\t5\t7", EntryForm::damaged},
      {"an escape sequence", when + "\thave\tAB-1\tA1\t5\t7\x1B[2J", EntryForm::damaged},
      {"a CR inside", when + "\thave\tAB-1\r\tA1\t5\t7", EntryForm::damaged},
  };
  for (const auto& c : cases) EXPECT_EQ(readHistoryLine(c.line, 1).form, c.form) << c.what;
}

// A history of changes and marks read a line at a time: line numbers, a
// line too long and a last line cut short damaged, and for each change the
// first mark after it.
TEST_F(HistoryFile, HistoryIsReadLineByLineWithTheMarksAhead) {
  const std::string when = "2026-12-25T10:41:07+01:00\t";
  const std::string text = when + "have\tA\t\t1\t2\n" +                                                 // 1
                           when + "have\tB\t\t1\t2\n" +                                                 // 2
                           when + "saved\t\t\t\t\n" +                                                   // 3
                           when + "have\tC\t\t1\t2\n" +                                                 // 4
                           when + "description\tC\t\t\t" + std::string(historyLineLimit, 'x') + "\n" +  // 5
                           when + "not-saved\t\t\t\tkept aside as K\n" +                                // 6
                           when + "have\tD\t\t1\t2\n" +                                                 // 7
                           when + "have\tE\t";                                                          // 8
  writeFile("RARE.001.history", text);
  int fd = -1;
  off_t size = 0;
  ASSERT_EQ(openHistory(fd, size), "");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(size, static_cast<off_t>(text.size()));
  HistoryReader reader = historyReader(fd, size);
  MarkAhead ahead{.reader = historyReader(fd, size)};
  std::vector<std::string> seen;
  HistoryEntry entry;
  while (readHistoryEntry(reader, entry)) {
    std::string what = std::to_string(entry.line) + " ";
    switch (entry.form) {
      case EntryForm::change:
        what += entry.partNumber + ": ";
        if (!findMarkAfter(ahead, entry.line)) {
          what += "open";
        } else {
          what += ahead.mark == EntryForm::saved ? "saved" : "not saved, " + ahead.note;
        }
        break;
      case EntryForm::saved:
      case EntryForm::notSaved:
        what += "mark";
        break;
      case EntryForm::damaged:
        what += "damaged";
        break;
    }
    seen.push_back(what);
  }
  close(fd);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 A: saved", "2 B: saved", "3 mark", "4 C: not saved, kept aside as K",
                                            "5 damaged", "6 mark", "7 D: open", "8 damaged"}));
}

// What the history's writers find under its name: no file (made), a file,
// or something else, which is refused and left as it is.
TEST_F(HistoryFile, HistoryIsWrittenOnlyToAFileOfItsOwnName) {
  const std::string line = historyLine({.kind = ChangeKind::quantityOnHand, .oldValue = "1", .newValue = "2"});
  const struct {
    const char* what;
    std::function<void()> plant;
    std::string problem;
  } cases[] = {
      {"a link to a file",
       [] {
         writeFile("elsewhere/file", "precious");
         fs::create_symlink("elsewhere/file", "RARE.001.history");
       },
       "it is a symbolic link"},
      {"a link to nothing", [] { fs::create_symlink("elsewhere/none", "RARE.001.history"); }, "it is a symbolic link"},
      {"a pipe", [] { ASSERT_EQ(mkfifo("RARE.001.history", 0600), 0); }, "it is not a file"},
      {"a directory", [] { fs::create_directory("RARE.001.history"); }, "Path/File access error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("RARE.001.history");
    fs::remove_all("elsewhere");
    fs::create_directory("elsewhere");
    resetProgramState();
    c.plant();
    recordChange({.kind = ChangeKind::quantityOnHand, .oldValue = "1", .newValue = "2"});
    EXPECT_EQ(writeUnsavedChanges(), c.problem);
    EXPECT_EQ(historyProblemOfThisRun(), c.problem);
    EXPECT_EQ(recordSave(), c.problem);
    EXPECT_FALSE(fs::exists("elsewhere/none"));
    if (fs::exists("elsewhere/file")) {
      EXPECT_EQ(readFile("elsewhere/file"), "precious");
    }
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status("RARE.001.history")));

    // Its place cleared, the change that waited is written, once.
    fs::remove_all("RARE.001.history");
    EXPECT_EQ(writeUnsavedChanges(), "");
    EXPECT_EQ(historyProblemOfThisRun(), "");
    const std::vector<std::string> lines = linesOf(readFile("RARE.001.history"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find('\t')), line.substr(line.find('\t'), line.size() - line.find('\t') - 1));
  }
}

// Made private, then given the data file's mode; one wider than the data
// file is narrowed; without a data file, made as any new file.
TEST_F(HistoryFile, HistoryIsNeverWiderThanTheDataFile) {
  static mode_t modeMade;
  fileSystem.open = [](const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) && std::string(path).starts_with("RARE.001.history")) modeMade = mode;
    return realFileSystem().open(path, flags, mode);
  };
  const mode_t umaskWas = umask(022);
  const struct {
    const char* what;
    int dataFileMode;  // -1: no data file
    int historyMode;   // of a history there before; -1: none
    mode_t created;    // the mode it was opened with when made; 0: not made
    int after;
  } cases[] = {
      {"made beside a data file of the group", 0640, -1, 0600, 0640},
      {"made beside a private data file", 0600, -1, 0600, 0600},
      {"made without a data file", -1, -1, 0666, 0644},
      {"one readable by all beside a private data file", 0600, 0644, 0, 0600},
      {"one writable by the group beside a data file the group reads", 0640, 0660, 0, 0640},
      {"one as narrow as the data file", 0644, 0600, 0, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) fs::remove(name);
    resetProgramState();
    modeMade = 0;
    if (c.dataFileMode >= 0) {
      writeFile("RARE.001", exampleFile);
      ASSERT_EQ(chmod("RARE.001", static_cast<mode_t>(c.dataFileMode)), 0);
    }
    if (c.historyMode >= 0) {
      writeFile("RARE.001.history", "");
      ASSERT_EQ(chmod("RARE.001.history", static_cast<mode_t>(c.historyMode)), 0);
    }
    recordChange({.kind = ChangeKind::technicianName, .newValue = "A NAME"});
    EXPECT_EQ(writeUnsavedChanges(), "");
    EXPECT_EQ(modeMade, c.created);
    struct stat status {};
    ASSERT_EQ(stat("RARE.001.history", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(c.after));
  }
  umask(umaskWas);
}

// Another user's history beside a private data file would let that user
// read the changes: refused. Beside one that user may read, it is written.
TEST_F(HistoryFile, HistoryOfAnotherUserIsWrittenOnlyWhereThatUserMayReadTheDataFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user can make a file of another owner";
  for (int dataFileMode : {0600, 0644}) {
    SCOPED_TRACE(dataFileMode);
    resetProgramState();
    writeFile("RARE.001", exampleFile);
    ASSERT_EQ(chmod("RARE.001", static_cast<mode_t>(dataFileMode)), 0);
    writeFile("RARE.001.history", "");
    ASSERT_EQ(chown("RARE.001.history", 65534, 65534), 0);
    ASSERT_EQ(chmod("RARE.001.history", 0600), 0);
    recordChange({.kind = ChangeKind::technicianName, .newValue = "A NAME"});
    EXPECT_EQ(writeUnsavedChanges(), dataFileMode == 0600 ? "it belongs to another user" : "");
    EXPECT_EQ(readFile("RARE.001.history").empty(), dataFileMode == 0600);
    fs::remove("RARE.001.history");
  }
}

// The history is only ever appended to: what it held stays byte for byte,
// and a last line cut short is ended before the next one begins.
TEST_F(HistoryFile, HistoryIsOnlyAppendedToAndACutLineIsEndedFirst) {
  writeFile("RARE.001", exampleFile);
  const std::string before =
      "2026-12-24T09:00:00+01:00\thave\tAB-1234\tA12\t4\t5\n"
      "2026-12-24T09:00:05+01:00\tsaved\t\t\t\t\n"
      "2026-12-24T09:01:00+01:00\thave\tAB-12";
  writeFile("RARE.001.history", before);
  const Change change{.kind = ChangeKind::quantityOnHand,
                      .partNumber = padded("XY-9", 15),
                      .bin = "B3  ",
                      .oldValue = "0",
                      .newValue = "7",
                      .time = christmasMorning};
  recordChange(change);
  EXPECT_EQ(writeUnsavedChanges(), "");
  const std::string after = readFile("RARE.001.history");
  ASSERT_EQ(after.substr(0, before.size()), before);
  const std::vector<std::string> added = linesOf(after.substr(before.size()));
  // The cut line ended, then the line of a run that finds open lines not
  // its own: they are closed first, then its change.
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0], "");
  EXPECT_EQ(readHistoryLine(added[1], 0).form, EntryForm::notSaved);
  EXPECT_EQ(readHistoryLine(added[1], 0).newValue, "not known to be saved");
  EXPECT_EQ(added[2] + "\n", historyLine(change));
}

// A write that fails says why, and what it could not write waits for the
// next: each change is then in the history once, on a line of its own.
TEST_F(HistoryFile, FailedWriteOfTheHistoryWaitsForTheNext) {
  static int writesBeforeFailure;
  static int failedError;
  static bool shortWrite;
  const struct {
    const char* what;
    int writes;   // that succeed before the failing one
    bool partly;  // the failing write writes half before it fails
    bool sync;    // the flush fails instead
    int error;
    const char* problem;
  } cases[] = {
      {"the disk full at the first write", 0, false, false, ENOSPC, "Disk full"},
      {"half of it written, then the disk full", 0, true, false, ENOSPC, "Disk full"},
      {"the flush failing", 0, false, true, EIO, "Device I/O error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directoryNames()) fs::remove(name);
    resetProgramState();
    writeFile("RARE.001", exampleFile);
    writesBeforeFailure = c.writes;
    failedError = c.error;
    shortWrite = c.partly;
    fileSystem = realFileSystem();
    if (c.sync) {
      fileSystem.fdatasync = [](int) {
        errno = failedError;
        return -1;
      };
    } else {
      fileSystem.write = [](int fd, const void* buffer, size_t size) -> ssize_t {
        if (writesBeforeFailure-- > 0) return realFileSystem().write(fd, buffer, size);
        if (shortWrite) {
          shortWrite = false;
          return realFileSystem().write(fd, buffer, size / 2);
        }
        errno = failedError;
        return -1;
      };
    }
    const Change first{.kind = ChangeKind::quantityOnHand, .partNumber = "A", .oldValue = "1", .newValue = "2"};
    const Change second{.kind = ChangeKind::quantityOnHand, .partNumber = "B", .oldValue = "3", .newValue = "4"};
    recordChange(first);
    EXPECT_EQ(writeUnsavedChanges(), c.problem);
    EXPECT_EQ(historyProblemOfThisRun(), c.problem);
    fileSystem = realFileSystem();
    recordChange(second);
    EXPECT_EQ(writeUnsavedChanges(), "");
    EXPECT_EQ(historyProblemOfThisRun(), "");
    EXPECT_EQ(recordSave(), "");

    int firsts = 0, seconds = 0, damaged = 0, saved = 0;
    for (const std::string& line : linesOf(readFile("RARE.001.history"))) {
      const HistoryEntry entry = readHistoryLine(line, 0);
      firsts += entry.form == EntryForm::change && entry.partNumber == "A" ? 1 : 0;
      seconds += entry.form == EntryForm::change && entry.partNumber == "B" ? 1 : 0;
      damaged += entry.form == EntryForm::damaged ? 1 : 0;
      saved += entry.form == EntryForm::saved ? 1 : 0;
    }
    // A flush that failed may have lost what it wrote: written again.
    EXPECT_EQ(firsts, c.sync ? 2 : 1);
    EXPECT_EQ(seconds, 1);
    EXPECT_EQ(damaged, c.partly ? 1 : 0) << "what the failed write left, on a line of its own";
    EXPECT_EQ(saved, 1);
  }
}

// What a making of the history that was cut off left is removed by the
// next making, while the lock keeps other runs out, and only then.
TEST_F(HistoryFile, MakingOfTheHistoryCutOffLeavesNothingForLong) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "with the lock" : "without the lock");
    for (const std::string& name : directoryNames()) fs::remove(name);
    resetProgramState();
    writeFile("RARE.001", exampleFile);
    writeFile("RARE.001.history.binwise-99999-0.tmp", "");
    if (locked) {
      ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    }
    recordChange({.kind = ChangeKind::technicianName, .newValue = "A NAME"});
    EXPECT_EQ(writeUnsavedChanges(), "");
    EXPECT_EQ(fs::exists("RARE.001.history.binwise-99999-0.tmp"), !locked);
    unlockDataFile();
  }
}

}  // namespace
