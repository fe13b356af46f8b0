#include "maintenance/inventory_import.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/csv.h"
#include "store/inventory_columns.h"
#include "store/record_format.h"
#include "terminal/cp437.h"
#include "terminal/entry_value.h"
#include "terminal/shown_text.h"

namespace {

constexpr std::size_t columnCount = inventoryColumnNames.size();
constexpr char32_t byteOrderMark = U'\uFEFF';
// The most bytes of a cell that a problem quotes.
constexpr std::size_t shownCellLimit = 64;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutBlanksAround(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Equal without regard to the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A header cell as a name: blanks around it, and a byte order mark before
// it (a second file's, when two exports were joined), do not count.
std::string_view headerName(std::string_view cell) {
  if (cell.starts_with(utf8ByteOrderMark)) cell.remove_prefix(utf8ByteOrderMark.size());
  return withoutBlanksAround(cell);
}

bool isBlankRow(const CsvRow& row) {
  for (const std::string& field : row.fields) {
    if (!withoutBlanksAround(field).empty()) return false;
  }
  return true;
}

// UTF-8 text decoded into its characters by the system's converter, a few
// at a time, so that a cell of any length costs no more memory than a short one.
class Utf8Decoder {
 public:
  Utf8Decoder() : converter_(iconv_open("UTF-32LE", "UTF-8")) {}
  ~Utf8Decoder() {
    if (converter_ != invalid()) iconv_close(converter_);
  }
  Utf8Decoder(const Utf8Decoder&) = delete;
  Utf8Decoder& operator=(const Utf8Decoder&) = delete;

  // True when text is UTF-8.
  bool isUtf8(std::string_view text) {
    return convert(text, [](char32_t) { return true; });
  }

  // Hands the characters of text, which must be UTF-8, to each in order
  // until it returns false.
  template <typename Each>
  void forEachCharacter(std::string_view text, Each each) {
    convert(text, each);
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

  // Converts text, handing its characters to each until it returns false.
  // False when the text is not UTF-8 (or nothing can convert it).
  template <typename Each>
  bool convert(std::string_view text, Each each) {
    // Plain ASCII, the most of any sheet, is its own characters.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      for (char c : text) {
        if (!each(static_cast<char32_t>(c))) break;
      }
      return true;
    }
    if (converter_ == invalid()) return false;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    // iconv takes its input through a pointer to non-const but never writes it.
    char* inAt = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    std::array<char, 1024> out;
    for (;;) {
      char* outAt = out.data();
      std::size_t outLeft = out.size();
      const std::size_t done = iconv(converter_, &inAt, &inLeft, &outAt, &outLeft);
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
      for (std::size_t i = 0; i + 4 <= out.size() - outLeft; i += 4) {
        auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(out[i + k])); };
        if (!each(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24)) return true;
      }
      if (done != static_cast<std::size_t>(-1)) return true;
    }
  }

  iconv_t converter_;
};

// A character as a problem names it: U+ and its code, after the character
// itself where it shows (not a control, a blank of its own or an invisible mark).
std::string characterShown(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  bool shows = c > 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0xA0) && c != byteOrderMark &&
               !(c >= 0x2000 && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202F) && c != 0x3000;
  if (!shows) return code;
  std::string shown = "\"";
  appendUtf8(shown, c);
  return shown + "\" (" + code + ")";
}

// A cell's text as a problem quotes it, by the shown-text rule; a cell of
// more than shownCellLimit bytes by its beginning and "...", cut where a
// UTF-8 character begins.
std::string cellShown(std::string_view cell) {
  std::string shown = "\"";
  bool cut = cell.size() > shownCellLimit;
  if (cut) {
    std::size_t end = shownCellLimit;
    while (end > 0 && (static_cast<unsigned char>(cell[end]) & 0xC0) == 0x80) --end;
    cell = cell.substr(0, end);
  }
  shown += shownText(cell);
  shown += cut ? "...\"" : "\"";
  return shown;
}

// Where each known column is in the rows: its field's index, or -1.
using ColumnPlaces = std::array<int, columnCount>;

// The problems found so far: the first ones listed, the others only counted.
struct Problems {
  std::vector<std::string>& listed;
  std::size_t unlisted = 0;

  void add(std::string line) {
    if (listed.size() < importProblemsListed) {
      listed.push_back(std::move(line));
    } else {
      ++unlisted;
    }
  }
};

// One row being checked: where its cells are, and where its problems go.
struct RowCheck {
  const CsvRow& row;
  const ColumnPlaces& places;
  Utf8Decoder& decoder;
  Problems& problems;
  std::string prefix;  // the file's name and the row's line
  bool toldNotUtf8 = false;
};

void addProblem(RowCheck& check, const std::string& what) { check.problems.add(check.prefix + what); }

// The cell of column, empty when the text has no such column.
std::string_view cellOf(const RowCheck& check, InventoryColumn column) {
  int place = check.places[static_cast<std::size_t>(column)];
  return place < 0 ? std::string_view() : std::string_view(check.row.fields[static_cast<std::size_t>(place)]);
}

// True when the cell is UTF-8; a problem otherwise (told once a row).
bool isUtf8Cell(RowCheck& check, std::string_view cell) {
  if (check.decoder.isUtf8(cell)) return true;
  if (!check.toldNotUtf8) {
    addProblem(check, "not UTF-8 text; save the sheet as CSV in UTF-8");
    check.toldNotUtf8 = true;
  }
  return false;
}

// Puts the text of column's cell, trailing blanks dropped, into field.
template <std::size_t N>
void takeText(RowCheck& check, InventoryColumn column, FixedText<N>& field) {
  std::string_view cell = cellOf(check, column);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  if (!isUtf8Cell(check, cell)) return;
  std::string bytes;
  std::size_t characters = 0;
  bool refused = false;
  check.decoder.forEachCharacter(cell, [&](char32_t c) {
    std::optional<unsigned char> byte = cp437Byte(c);
    if (!byte) {
      addProblem(check,
                 std::string(columnName(column)) + " holds " + characterShown(c) + ", which is not in code page 437");
      refused = true;
      return false;
    }
    // Saved, the glyph's byte would cut the data file short at the next load.
    if (*byte == static_cast<unsigned char>(endOfDataMark)) {
      addProblem(check, std::string(columnName(column)) + " holds " + characterShown(c) +
                            ", whose byte would end the data file");
      refused = true;
      return false;
    }
    // Only the characters that fit are kept; the others are counted.
    if (++characters <= N) bytes += static_cast<char>(*byte);
    return true;
  });
  if (refused) return;
  if (characters > N) {
    addProblem(check, std::string(columnName(column)) + " is " + std::to_string(characters) + " characters, at most " +
                          std::to_string(N) + " fit");
    return;
  }
  field = bytes;
}

// The quantity in column's cell, as a number entry takes it.
float takeNumber(RowCheck& check, InventoryColumn column) {
  std::string_view cell = cellOf(check, column);
  if (!isUtf8Cell(check, cell)) return 0;
  NumberEntry entry = convertNumberEntry(cell);
  std::string name(columnName(column));
  switch (entry.refusal) {
    case EntryRefusal::none:
      return entry.value;
    case EntryRefusal::redo:
      addProblem(check, name + " " + cellShown(cell) + " is not a number");
      break;
    case EntryRefusal::overflow:
    case EntryRefusal::typeMismatch:
      addProblem(check, name + " " + cellShown(cell) + ": " + refusalMessage(entry.refusal));
      break;
  }
  return 0;
}

// The row's item, its problems added in the order of the export's columns.
InventoryRecord itemOf(RowCheck& check) {
  InventoryRecord item;
  takeText(check, InventoryColumn::partNumber, item.partNumber);
  takeText(check, InventoryColumn::bin, item.bin);
  item.have = takeNumber(check, InventoryColumn::have);
  item.want = takeNumber(check, InventoryColumn::want);
  takeText(check, InventoryColumn::price, item.price);
  takeText(check, InventoryColumn::description, item.description);
  return item;
}

std::string columnList() {
  std::string list;
  for (std::string_view name : inventoryColumnNames) {
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

// Finds the known columns among the header's cells; a column named twice,
// or no part number column, is a problem.
ColumnPlaces placesOf(const CsvRow& header, Problems& problems, const std::string& prefix) {
  ColumnPlaces places;
  places.fill(-1);
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    std::string_view name = headerName(header.fields[i]);
    for (std::size_t column = 0; column < columnCount; ++column) {
      if (!sameName(name, inventoryColumnNames[column])) continue;
      if (places[column] >= 0) {
        problems.add(prefix + "two columns named " + std::string(inventoryColumnNames[column]));
      } else {
        places[column] = static_cast<int>(i);
      }
    }
  }
  if (places[static_cast<std::size_t>(InventoryColumn::partNumber)] < 0) {
    problems.add(prefix + "no Part number column; the first row names the columns: " + columnList());
  }
  return places;
}

// True when row repeats the header, as a second file's first row does when
// two exports were joined.
bool repeatsHeader(const CsvRow& row, const CsvRow& header) {
  if (row.fields.size() != header.fields.size()) return false;
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    if (!sameName(headerName(row.fields[i]), headerName(header.fields[i]))) return false;
  }
  return true;
}

}  // namespace

ImportCheck checkImport(std::string_view text, std::string_view name) {
  ImportCheck check;
  Problems problems{check.problems};
  auto prefix = [&](const CsvRow& row) { return std::string(name) + ":" + std::to_string(row.line) + ": "; };
  // Counts the problems not listed, and keeps no items where there are any.
  auto finish = [&] {
    if (problems.unlisted > 0) {
      check.problems.push_back(std::string(name) + ": " + std::to_string(problems.unlisted) +
                               " more problems not listed");
    }
    if (!check.problems.empty()) check.items.clear();
  };

  CsvReader reader = csvReaderOf(text);
  CsvRow header;
  bool found = false;
  while (!found && readCsvRow(reader, header)) found = !header.fault.empty() || !isBlankRow(header);
  if (!found) {
    problems.add(std::string(name) + ": no rows; the first row names the columns: " + columnList());
    finish();
    return check;
  }
  if (!header.fault.empty()) {
    problems.add(prefix(header) + header.fault);
    finish();
    return check;
  }
  ColumnPlaces places = placesOf(header, problems, prefix(header));
  if (!check.problems.empty()) {
    finish();
    return check;
  }

  Utf8Decoder decoder;
  int items = 0;
  CsvRow row;
  while (readCsvRow(reader, row)) {
    if (!row.fault.empty()) {
      problems.add(prefix(row) + row.fault);
      continue;
    }
    if (isBlankRow(row) || repeatsHeader(row, header)) continue;
    if (row.fields.size() != header.fields.size()) {
      problems.add(prefix(row) + std::to_string(row.fields.size()) + " fields where the first row has " +
                   std::to_string(header.fields.size()));
      continue;
    }
    ++items;
    if (items == tableCapacity + 1) {
      problems.add(prefix(row) + "item " + std::to_string(items) + ": at most " + std::to_string(tableCapacity) +
                   " items fit");
    }
    RowCheck rowCheck{row, places, decoder, problems, prefix(row)};
    InventoryRecord item = itemOf(rowCheck);
    if (items <= tableCapacity) check.items.push_back(item);
  }
  // The import replaces the whole list: a sheet of column names alone would
  // empty it.
  if (check.problems.empty() && problems.unlisted == 0 && check.items.empty()) {
    problems.add(std::string(name) + ": no items under the column names; importing it would empty the list");
  }
  finish();
  return check;
}

void replaceItems(const std::vector<InventoryRecord>& items) {
  std::size_t count = items.size() < static_cast<std::size_t>(tableCapacity) ? items.size() : tableCapacity;
  for (std::size_t i = 0; i < count; ++i) program.table[i + 1] = items[i];
  program.itemCount = static_cast<std::int16_t>(count);
}
