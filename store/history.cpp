#include "store/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/data_file_state.h"
#include "store/file_system.h"
#include "store/local_time.h"
#include "store/safe_replacement.h"
#include "terminal/cp437.h"
#include "terminal/shown_text.h"

namespace {

constexpr char separator = '\t';
constexpr std::size_t fieldCount = 6;
constexpr std::string_view savedWord = "saved";
constexpr std::string_view notSavedWord = "not-saved";
// The note that closes lines a run finds open and cannot tell the fate of.
constexpr std::string_view notKnownSaved = "not known to be saved";
constexpr std::size_t readChunk = 65536;

constexpr std::array allKinds = {
    ChangeKind::itemEntered,     ChangeKind::itemDeleted,      ChangeKind::quantityOnHand,  ChangeKind::bin,
    ChangeKind::quantityWanted,  ChangeKind::description,      ChangeKind::price,           ChangeKind::partNumber,
    ChangeKind::technicianName,  ChangeKind::technicianNumber, ChangeKind::partNumberOrder, ChangeKind::itemsImported,
    ChangeKind::quantityCounted, ChangeKind::quantityReceived,
};

std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A text of the data: its bytes as their glyphs.
std::string dataField(std::string_view bytes) { return withoutTrailingBlanks(cp437ToUtf8(bytes)); }

// A text from outside the data, such as a file name.
std::string outsideField(std::string_view text) { return withoutTrailingBlanks(utf8Text(text)); }

// time in local time with its offset: 2026-12-25T10:41:07+01:00.
std::string timeText(std::time_t time) {
  std::string text = localTimeText(time, "%Y-%m-%dT%H:%M:%S%z");
  // strftime gives the offset without its colon.
  if (text.size() > 5) text.insert(text.size() - 2, 1, ':');
  return text;
}

// A line of the given fields, line end included.
std::string entryLine(const std::array<std::string, fieldCount>& fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += separator;
    line += field;
  }
  return line + '\n';
}

// A mark made now.
std::string markLine(std::string_view word, std::string_view note = "") {
  return entryLine({timeText(std::time(nullptr)), std::string(word), "", "", "", std::string(note)});
}

// True when text is two digits from low to high.
bool isNumberIn(std::string_view text, int low, int high) {
  if (text.size() != 2 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
      !std::isdigit(static_cast<unsigned char>(text[1]))) {
    return false;
  }
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  return value >= low && value <= high;
}

// True when text is a time as timeText writes it.
bool isTimeText(std::string_view text) {
  if (text.size() != 25) return false;
  for (std::size_t i : {0, 1, 2, 3}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return text[4] == '-' && isNumberIn(text.substr(5, 2), 1, 12) && text[7] == '-' &&
         isNumberIn(text.substr(8, 2), 1, 31) && text[10] == 'T' && isNumberIn(text.substr(11, 2), 0, 23) &&
         text[13] == ':' && isNumberIn(text.substr(14, 2), 0, 59) && text[16] == ':' &&
         isNumberIn(text.substr(17, 2), 0, 60) && (text[19] == '+' || text[19] == '-') &&
         isNumberIn(text.substr(20, 2), 0, 14) && text[22] == ':' && isNumberIn(text.substr(23, 2), 0, 59);
}

// The history open for appending, or why it is not.
struct Appending {
  int fd = -1;
  bool missing = false;  // there is none, and none was to be made
  std::string problem;
};

// Why the file open at fd is not one the history may be written to: not a
// file, or one that lets more people read it than the data file does (its
// mode narrowed where this user may), or another user's that the data
// file's readers could not read; "" when it is one.
std::string unfitForHistory(int fd) {
  struct stat history;
  if (fileSystem.fstat(fd, &history) != 0) return fileErrorMessage(errno);
  if (!S_ISREG(history.st_mode)) return "it is not a file";
  struct stat data;
  if (fileSystem.stat(dataFileName().c_str(), &data) != 0 || !S_ISREG(data.st_mode)) {
    return history.st_uid == geteuid() ? "" : "it belongs to another user";
  }
  const bool readersMayReadIt = history.st_uid == geteuid() || history.st_uid == data.st_uid ||
                                (history.st_gid == data.st_gid && (data.st_mode & S_IRGRP) != 0) ||
                                (data.st_mode & S_IROTH) != 0;
  if (!readersMayReadIt) return "it belongs to another user";
  // What the data file allows; a group of its own gets no more than others.
  mode_t allowed = (data.st_mode & 0777) | S_IWUSR;
  if (history.st_gid != data.st_gid) allowed = (allowed & ~S_IRWXG) | ((allowed & S_IRWXO) << 3);
  const mode_t mode = history.st_mode & 0777;
  if ((mode & ~allowed) == 0) return "";
  if (fileSystem.fchmod(fd, mode & allowed) == 0) return "";
  return "it may be read by more than " + dataFileName() + " is";
}

// Opens the history for appending; makes it first, when create says so, if
// there is none.
Appending openForAppending(bool create) {
  const std::string name = historyFileName();
  Appending history;
  for (int attempt = 0; attempt < 2 && history.fd < 0; ++attempt) {
    // Never through a link planted under its name, never waiting on a pipe.
    history.fd = fileSystem.open(name.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (history.fd >= 0) break;
    if (errno == ELOOP) {
      history.problem = "it is a symbolic link";
      return history;
    }
    if (errno != ENOENT) {
      history.problem = fileErrorMessage(errno);
      return history;
    }
    if (!create) {
      history.missing = true;
      return history;
    }
    // What a making of it that was cut off left, while no other run can be
    // making it.
    if (dataFileLockCovers(name)) removeLeftovers(name, "");
    // Private until it has the data file's owner and mode, and only then
    // given its name; one made meanwhile by another run is as good.
    if (int error = createFile(name, "", dataFileName()); error != 0 && error != EEXIST) {
      history.problem = fileErrorMessage(error);
      return history;
    }
  }
  if (history.fd < 0) {
    history.problem = fileErrorMessage(ENOENT);
    return history;
  }
  history.problem = unfitForHistory(history.fd);
  if (!history.problem.empty()) {
    fileSystem.close(history.fd);
    history.fd = -1;
  }
  return history;
}

// How the history open at fd ends.
struct Tail {
  bool cut = false;   // its last line has no line end
  bool open = false;  // lines are open before its end: its last line is no mark
};

Tail tailOf(int fd) {
  Tail tail;
  struct stat status;
  if (fileSystem.fstat(fd, &status) != 0) return {false, true};
  if (status.st_size == 0) return tail;
  // The last line and the line end before it, as far as a whole line goes.
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  const std::size_t wanted = std::min(size, historyLineLimit + 2);
  std::string end(wanted, '\0');
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = fileSystem.pread(fd, end.data() + got, wanted - got, static_cast<off_t>(size - wanted + got));
    if (n < 0 && errno == EINTR) continue;
    // What cannot be read is taken for open lines: a mark closes nothing more.
    if (n <= 0) return {false, true};
    got += static_cast<std::size_t>(n);
  }
  if (end.back() != '\n') return {true, true};
  end.pop_back();
  const std::size_t lineEnd = end.rfind('\n');
  if (lineEnd == std::string::npos && wanted < size) return {false, true};  // too long to be a mark
  const std::string_view last = std::string_view(end).substr(lineEnd == std::string::npos ? 0 : lineEnd + 1);
  const EntryForm form = readHistoryLine(last, 0).form;
  tail.open = form != EntryForm::saved && form != EntryForm::notSaved;
  return tail;
}

// What a write closes besides writing its lines.
enum class Closing {
  nothing,
  ownLinesSaved,      // this run's open lines and its lines, saved: when it has any
  openLinesSaved,     // whatever lines are open, saved
  openLinesNotSaved,  // whatever lines are open, not saved, with a note
};

// Appends lines to the history, after closing the open lines that are not
// this run's when there are lines to write, and then closes lines as closing
// says. Flushed when it returns "".
std::string append(const std::vector<std::string>& lines, Closing closing, std::string_view note = "") {
  Appending history = openForAppending(!lines.empty());
  if (history.missing) return "";  // no lines open, none to write
  if (history.fd < 0) return history.problem;
  const Tail tail = tailOf(history.fd);
  std::string text;
  if (!lines.empty() && tail.open && !dataFileState.historyOwnsOpenLines) {
    text += markLine(notSavedWord, notKnownSaved);
  }
  for (const std::string& line : lines) text += line;
  bool closes = false;
  switch (closing) {
    case Closing::nothing:
      break;
    case Closing::ownLinesSaved:
      closes = !lines.empty() || (tail.open && dataFileState.historyOwnsOpenLines);
      break;
    case Closing::openLinesSaved:
    case Closing::openLinesNotSaved:
      closes = tail.open;
      break;
  }
  if (closes) text += markLine(closing == Closing::openLinesNotSaved ? notSavedWord : savedWord, note);
  int error = 0;
  if (!text.empty()) {
    // Whatever cut the last line short, the next begins on a line of its own.
    if (tail.cut) text.insert(0, 1, '\n');
    error = writeAll(history.fd, text);
    if (error == 0 && fileSystem.fdatasync(history.fd) != 0) error = errno;
  }
  if (fileSystem.close(history.fd) != 0 && error == 0) error = errno;
  return error == 0 ? "" : fileErrorMessage(error);
}

// Notes the outcome of a write of this run's history and hands it on.
std::string noted(std::string problem) {
  dataFileState.historyProblem = problem;
  return problem;
}

// Splits line at each separator into fields; false unless there are exactly
// fieldCount of them.
bool splitFields(std::string_view line, std::array<std::string_view, fieldCount>& fields) {
  std::size_t field = 0;
  for (;;) {
    const std::size_t end = line.find(separator);
    if (field == fieldCount) return false;
    fields[field++] = line.substr(0, end);
    if (end == std::string_view::npos) return field == fieldCount;
    line.remove_prefix(end + 1);
  }
}

}  // namespace

std::string historyFileName() { return dataFileName() + ".history"; }

std::string_view historyWord(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::itemEntered:
      return "entered";
    case ChangeKind::itemDeleted:
      return "deleted";
    case ChangeKind::quantityOnHand:
      return "have";
    case ChangeKind::bin:
      return "bin";
    case ChangeKind::quantityWanted:
      return "want";
    case ChangeKind::description:
      return "description";
    case ChangeKind::price:
      return "price";
    case ChangeKind::partNumber:
      return "part-number";
    case ChangeKind::technicianName:
      return "name";
    case ChangeKind::technicianNumber:
      return "number";
    case ChangeKind::partNumberOrder:
      return "";
    case ChangeKind::itemsImported:
      return "import";
    case ChangeKind::quantityCounted:
      return "count";
    case ChangeKind::quantityReceived:
      return "delivery";
  }
  return "";
}

std::string historyLine(const Change& change) {
  const bool outside = change.kind == ChangeKind::itemsImported;
  auto value = [&](const std::string& text) { return outside ? outsideField(text) : dataField(text); };
  return entryLine({timeText(change.time), std::string(historyWord(change.kind)), dataField(change.partNumber),
                    dataField(change.bin), value(change.oldValue), value(change.newValue)});
}

void recordChange(const Change& change) {
  if (historyWord(change.kind).empty()) return;
  dataFileState.historyWaiting.push_back(historyLine(change));
}

std::string writeUnsavedChanges() {
  if (dataFileState.historyWaiting.empty()) return "";
  std::string problem = append(dataFileState.historyWaiting, Closing::nothing);
  if (problem.empty()) {
    dataFileState.historyWaiting.clear();
    dataFileState.historyOwnsOpenLines = true;
  }
  return noted(problem);
}

std::string recordSave() {
  std::string problem = append(dataFileState.historyWaiting, Closing::ownLinesSaved);
  if (problem.empty()) {
    dataFileState.historyWaiting.clear();
    dataFileState.historyOwnsOpenLines = false;
  }
  return noted(problem);
}

void recordTakenUp() { dataFileState.historyOwnsOpenLines = true; }

std::string recordFoundSaved() { return noted(append({}, Closing::openLinesSaved)); }

std::string recordKeptAside(const std::string& keptAs) {
  return noted(append({}, Closing::openLinesNotSaved, "kept aside as " + keptAs));
}

std::string historyProblemOfThisRun() { return dataFileState.historyProblem; }

std::string historyNotice(const std::string& problem) {
  return historyFileName() + " could not be written: " + problem;
}

std::string recordSavedChanges(const std::vector<Change>& changes) {
  std::vector<std::string> lines;
  for (const Change& change : changes) {
    if (!historyWord(change.kind).empty()) lines.push_back(historyLine(change));
  }
  if (lines.empty()) return "";
  return append(lines, Closing::ownLinesSaved);
}

HistoryEntry readHistoryLine(std::string_view line, int number) {
  HistoryEntry entry;
  entry.line = number;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::array<std::string_view, fieldCount> fields;
  if (!splitFields(line, fields)) return entry;
  for (std::string_view field : fields) {
    if (utf8Text(field) != field) return entry;
  }
  if (!isTimeText(fields[0])) return entry;
  const std::string_view word = fields[1];
  if (word == savedWord) {
    entry.form = EntryForm::saved;
  } else if (word == notSavedWord) {
    entry.form = EntryForm::notSaved;
  } else {
    auto kind = std::find_if(allKinds.begin(), allKinds.end(),
                             [&](ChangeKind k) { return !historyWord(k).empty() && historyWord(k) == word; });
    if (kind == allKinds.end()) return entry;
    entry.form = EntryForm::change;
    entry.kind = *kind;
  }
  entry.when = fields[0];
  entry.partNumber = fields[2];
  entry.bin = fields[3];
  entry.oldValue = fields[4];
  entry.newValue = fields[5];
  return entry;
}

std::string openHistory(int& fd, off_t& size) {
  size = 0;
  fd = fileSystem.open(historyFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT) return "";
    return errno == ELOOP ? "it is a symbolic link" : readErrorMessage(errno);
  }
  struct stat status;
  std::string problem;
  if (fileSystem.fstat(fd, &status) != 0) {
    problem = readErrorMessage(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = "it is not a file";
  }
  if (!problem.empty()) {
    fileSystem.close(fd);
    fd = -1;
    return problem;
  }
  size = status.st_size;
  return "";
}

HistoryReader historyReader(int fd, off_t size) {
  return HistoryReader{.fd = fd, .end = size, .buffer = std::vector<char>(readChunk)};
}

bool readHistoryEntry(HistoryReader& reader, HistoryEntry& entry) {
  std::string line;
  bool ended = false;    // by its line end
  bool tooLong = false;  // the rest of it not kept
  bool unreadable = false;
  bool any = false;
  for (;;) {
    if (reader.start == reader.filled) {
      if (reader.offset >= reader.end) break;
      const std::size_t wanted = std::min(reader.buffer.size(), static_cast<std::size_t>(reader.end - reader.offset));
      const ssize_t n = fileSystem.pread(reader.fd, reader.buffer.data(), wanted, reader.offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The rest cannot be read: one damaged line, and the end.
        unreadable = true;
        reader.offset = reader.end;
        break;
      }
      reader.offset += n;
      reader.start = 0;
      reader.filled = static_cast<std::size_t>(n);
    }
    const char* begin = reader.buffer.data() + reader.start;
    const std::size_t available = reader.filled - reader.start;
    const void* found = std::memchr(begin, '\n', available);
    const std::size_t taken =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - begin) : available;
    any = true;
    if (!tooLong && line.size() + taken <= historyLineLimit) {
      line.append(begin, taken);
    } else if (!tooLong) {
      tooLong = true;
      line.clear();
    }
    reader.start += taken;
    if (found != nullptr) {
      ++reader.start;
      ended = true;
      break;
    }
  }
  if (!any && !unreadable) return false;
  ++reader.line;
  if (ended && !tooLong) {
    entry = readHistoryLine(line, reader.line);
  } else {
    entry = HistoryEntry{.line = reader.line};
  }
  return true;
}

bool findMarkAfter(MarkAhead& ahead, int line) {
  while (ahead.markLine <= line) {
    if (ahead.atEnd) return false;
    HistoryEntry entry;
    if (!readHistoryEntry(ahead.reader, entry)) {
      ahead.atEnd = true;
      return false;
    }
    if (entry.form == EntryForm::saved || entry.form == EntryForm::notSaved) {
      ahead.markLine = entry.line;
      ahead.mark = entry.form;
      ahead.note = entry.newValue;
    }
  }
  return true;
}
