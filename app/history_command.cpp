#include "app/history_command.h"

#include <sys/types.h>

#include <string>
#include <string_view>
#include <variant>

#include "app/diagnostic.h"
#include "reports/stock_report.h"
#include "store/file_system.h"
#include "store/history.h"
#include "store/inventory_table.h"
#include "terminal/cp437.h"
#include "terminal/shown_text.h"

namespace {

// The widest word of a change: description, part-number.
constexpr std::size_t wordWidth = 11;

// Closes the history when the command is done with it.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) fileSystem.close(fd);
  }
};

// text padded with blanks to width characters.
std::string paddedText(std::string text, std::size_t width) {
  std::size_t characters = 0;
  for (char byte : text) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

// A field as the data's bytes again, padded to a fixed text's width, for the
// selection rule; a character that is no byte of the data matches none.
std::string storedForm(const std::string& field, std::size_t width) {
  std::string bytes = utf8ToCp437(field, '\0');
  if (bytes.size() < width) bytes.resize(width, ' ');
  return bytes;
}

// True when search selects the item that entry concerns.
bool isSelected(const HistoryEntry& entry, std::string_view search) {
  const std::string partNumber = storedForm(entry.partNumber, partNumberWidth);
  const std::string bin = storedForm(entry.bin, binWidth);
  switch (entry.kind) {
    case ChangeKind::technicianName:
    case ChangeKind::technicianNumber:
    case ChangeKind::partNumberOrder:
      return false;
    case ChangeKind::itemsImported:
      return true;
    case ChangeKind::partNumber:
      return selectsItem(search, partNumber, bin) ||
             selectsItem(search, storedForm(entry.newValue, partNumberWidth), bin);
    case ChangeKind::bin:
      return selectsItem(search, partNumber, bin) ||
             selectsItem(search, partNumber, storedForm(entry.newValue, binWidth));
    case ChangeKind::itemEntered:
    case ChangeKind::itemDeleted:
    case ChangeKind::quantityOnHand:
    case ChangeKind::quantityWanted:
    case ChangeKind::description:
    case ChangeKind::price:
    case ChangeKind::quantityCounted:
    case ChangeKind::quantityReceived:
      return selectsItem(search, partNumber, bin);
  }
  return false;
}

// text in double quotes; piece by piece, as GCC 12 takes "\"" + a string
// for an overlapping copy.
std::string quoted(const std::string& text) {
  std::string out(1, '"');
  out += text;
  out += '"';
  return out;
}

// What changed, as the line shows it.
std::string valuesOf(const HistoryEntry& entry) {
  switch (entry.kind) {
    case ChangeKind::itemEntered:
    case ChangeKind::itemsImported:
      return entry.newValue;
    case ChangeKind::itemDeleted:
      return entry.oldValue;
    case ChangeKind::quantityOnHand:
    case ChangeKind::quantityWanted:
    case ChangeKind::quantityCounted:
    case ChangeKind::quantityReceived:
      return entry.oldValue + " -> " + entry.newValue;
    case ChangeKind::bin:
    case ChangeKind::description:
    case ChangeKind::price:
    case ChangeKind::partNumber:
    case ChangeKind::technicianName:
    case ChangeKind::technicianNumber:
      return quoted(entry.oldValue) + " -> " + quoted(entry.newValue);
    case ChangeKind::partNumberOrder:
      return "";
  }
  return "";
}

// The line of a change, line end included; mark says whether it is saved.
std::string changeLine(const HistoryEntry& entry, std::string_view mark) {
  std::string line = entry.when.substr(0, 10) + " " + entry.when.substr(11, 5) + "  " +
                     paddedText(std::string(historyWord(entry.kind)), wordWidth) + "  " +
                     paddedText(entry.partNumber, partNumberWidth) + "  " + paddedText(entry.bin, binWidth) + "  " +
                     valuesOf(entry);
  line.erase(line.find_last_not_of(' ') + 1);
  line += mark;
  return shownText(line) + "\n";
}

// What follows a change that ahead finds saved, not saved or still open.
std::string markOf(MarkAhead& ahead, int line) {
  if (!findMarkAfter(ahead, line)) return "  (not saved yet)";
  if (ahead.mark == EntryForm::saved) return "";
  return ahead.note.empty() ? "  (not saved)" : "  (not saved: " + ahead.note + ")";
}

}  // namespace

CommandAnswer showHistory(const CommandRequest& request, std::FILE* out) {
  return runCommand([&] {
    const CommandSearch read = readSearch(request);
    if (const CommandAnswer* refused = std::get_if<CommandAnswer>(&read)) return *refused;
    const std::string& search = std::get<std::string>(read);
    const bool everything = search == "LIST" || search == "list";
    OpenFile history;
    off_t size = 0;
    if (std::string problem = openHistory(history.fd, size); !problem.empty()) {
      return failedAnswer(historyFileName(), problem);
    }
    if (history.fd < 0) return CommandAnswer{.err = diagnosticLine(historyFileName(), "no change recorded yet") + "\n"};
    HistoryReader reader = historyReader(history.fd, size);
    MarkAhead ahead{.reader = historyReader(history.fd, size)};
    HistoryEntry entry;
    while (!std::ferror(out) && readHistoryEntry(reader, entry)) {
      std::string line;
      if (entry.form == EntryForm::damaged) {
        line = "(damaged line " + std::to_string(entry.line) + ")\n";
      } else if (entry.form == EntryForm::change && (everything || isSelected(entry, search))) {
        line = changeLine(entry, markOf(ahead, entry.line));
      }
      std::fputs(line.c_str(), out);
    }
    // A standard output that cannot take it all is told by giveAnswer.
    return CommandAnswer{};
  });
}
