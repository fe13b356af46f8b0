#pragma once
// The history of every change: RARE.001.history beside the data file (its
// name plus ".history", in the current directory as the rescue file is).
// Plain UTF-8 text, only ever appended to and flushed, never rewritten;
// each line one entry of six fields, each after a tab but the first:
//
//   when         the local time with its offset, 2026-12-25T10:41:07+01:00
//   what         the change's word (historyWord), or a mark: saved, not-saved
//   part number  and bin of the item, as they were before the change
//   old value    and new value, as the screens show them
//
// Texts are their code page 437 glyphs, so that no byte of a field is a tab
// or a line end, each field without its trailing blanks.
//
// A change of a run is written, not saved yet, as soon as its work is in
// the rescue file that the next start offers back; until then it waits in
// memory (a failed update of that file, a run whose work goes to a file of
// its own, such as a run without the lock, until its save). A mark closes
// every line still open before it: "saved" once the data file holds their
// work, "not-saved" when it never will, a note in its new value ("kept
// aside as RARE.001.2026-12-25-1041.save"). Open lines are those of the run
// that last wrote the rescue file, so the start settles them as it settles
// that file; a run about to write lines of its own after open lines that
// are not its own first closes them as not known to be saved. Marks are
// written only where lines are open, and changes made from the command line
// with their "saved" mark once the data file holds them.
//
// The file is made private and then given the data file's owner and mode,
// never followed when it is a symbolic link, never truncated. Writing it
// never stops a run or a command: each writer gives "" or why it could not
// write, and what it could not write waits for the next write.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/change.h"

// The history's name: the data file's name followed by ".history".
std::string historyFileName();

// The word that a change of kind is recorded as: entered, deleted, have,
// want, bin, price, description, part-number, name, number, import, count,
// delivery; "" for the order, which changes no value and is not recorded.
std::string_view historyWord(ChangeKind kind);

// The line of change, line end included: its time in local time, its word
// and its texts as their glyphs without trailing blanks. Bytes of a text
// that is not the data's (the sheet's name of an import) that are not UTF-8
// or are control characters are written as '?'.
std::string historyLine(const Change& change);

// For a run, at each change and each step of its start and its end.

// Records change as made by this run; it waits until one of the writers
// below writes it. The order is not recorded.
void recordChange(const Change& change);

// The run's work is in the rescue file that the next start offers back:
// writes the changes waiting, not saved yet.
std::string writeUnsavedChanges();

// The quit has saved the table: writes the changes waiting and closes the
// run's open lines as saved.
std::string recordSave();

// The start took the rescue file up: the lines open are this run's now.
void recordTakenUp();

// The start found the rescue file's table in the data file: closes the open
// lines as saved.
std::string recordFoundSaved();

// The start kept the rescue file aside as keptAs: closes the open lines as
// not saved, kept aside there.
std::string recordKeptAside(const std::string& keptAs);

// Why the last write of this run's history failed, while what it could not
// write waits; "" otherwise.
std::string historyProblemOfThisRun();

// The line on the screen for a write of the history that failed with problem:
// "RARE.001.history could not be written: Disk full".
std::string historyNotice(const std::string& problem);

// For a command that has saved changes to the data file: writes them and
// their "saved" mark.
std::string recordSavedChanges(const std::vector<Change>& changes);

// Reading the history back.

// What a line of the history is.
enum class EntryForm { change, saved, notSaved, damaged };

// One line as read: the fields as written (UTF-8), the note of a mark that
// closes lines as not saved in newValue.
struct HistoryEntry {
  EntryForm form = EntryForm::damaged;
  int line = 0;  // from 1
  ChangeKind kind = ChangeKind::itemEntered;
  std::string when{}, partNumber{}, bin{}, oldValue{}, newValue{};
};

// The longest line read whole; a longer one is damaged.
inline constexpr std::size_t historyLineLimit = 8192;

// line (without its line end) as an entry: damaged unless it has the six
// fields, a time of the form written, a known word and UTF-8 text without
// control characters. A CR at its end, as an editor may leave, is no part of it.
HistoryEntry readHistoryLine(std::string_view line, int number);

// The history read a line at a time, in a fixed amount of memory, up to the
// size it had when it was opened.
struct HistoryReader {
  int fd = -1;  // shared with other readers of the same file, not owned
  off_t offset = 0;
  off_t end = 0;
  int line = 0;  // of the last line read
  std::vector<char> buffer{};
  std::size_t start = 0, filled = 0;
};

// Opens the history for reading, held in fd (-1 when there is none, which is
// no problem) with its size in size. A symbolic link or anything but a file
// is refused, as when it is written. Returns "" or why it cannot be read.
std::string openHistory(int& fd, off_t& size);

// A reader of the file open at fd from its start up to size.
HistoryReader historyReader(int fd, off_t size);

// Reads the next line into entry. Returns false at the end. A last line
// without its line end, cut short, is damaged, and so is a line that cannot
// be read.
bool readHistoryEntry(HistoryReader& reader, HistoryEntry& entry);

// The first mark after a line: whether the line is saved, not saved or open.
struct MarkAhead {
  HistoryReader reader;
  int markLine = 0;                     // the mark last found; 0 before the first
  EntryForm mark = EntryForm::damaged;  // saved or notSaved, once found
  std::string note{};                   // of a notSaved mark
  bool atEnd = false;                   // no mark after markLine
};

// Finds the first mark after line number line; reads ahead no further than
// that, and never again what it has read (line only grows from call to call).
// Returns false when no mark follows: the line is open.
bool findMarkAfter(MarkAhead& ahead, int line);
