#include "maintenance/inventory_import.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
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

// UTF-8 text decoded into its characters by the system's converter.
class Utf8Decoder {
 public:
  Utf8Decoder() : converter_(iconv_open("UTF-32LE", "UTF-8")) {}
  ~Utf8Decoder() {
    if (converter_ != invalid()) iconv_close(converter_);
  }
  Utf8Decoder(const Utf8Decoder&) = delete;
  Utf8Decoder& operator=(const Utf8Decoder&) = delete;

  // The characters of text, or nothing when it is not UTF-8.
  std::optional<std::u32string> decode(std::string_view text) {
    if (converter_ == invalid()) return std::nullopt;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    std::string in(text);
    std::string out(4 * text.size(), '\0');
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    if (iconv(converter_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    std::u32string characters;
    for (std::size_t i = 0; i + 4 <= out.size() - outLeft; i += 4) {
      auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(out[i + k])); };
      characters += byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    }
    return characters;
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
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

// A cell's text as a problem quotes it.
std::string cellShown(std::string_view cell) {
  std::string shown = "\"";
  shown += shownText(cell);
  shown += '"';
  return shown;
}

// Where each known column is in the rows: its field's index, or -1.
using ColumnPlaces = std::array<int, columnCount>;

// One row being checked: where its cells are, and where its problems go.
struct RowCheck {
  const CsvRow& row;
  const ColumnPlaces& places;
  Utf8Decoder& decoder;
  std::vector<std::string>& problems;
  std::string prefix;  // the file's name and the row's line
  bool toldNotUtf8 = false;
};

void addProblem(RowCheck& check, const std::string& what) { check.problems.push_back(check.prefix + what); }

// The cell of column, empty when the text has no such column.
std::string_view cellOf(const RowCheck& check, InventoryColumn column) {
  int place = check.places[static_cast<std::size_t>(column)];
  return place < 0 ? std::string_view() : std::string_view(check.row.fields[static_cast<std::size_t>(place)]);
}

// The cell's characters, or nothing when it is not UTF-8 (told once a row).
std::optional<std::u32string> charactersOf(RowCheck& check, std::string_view cell) {
  std::optional<std::u32string> decoded = check.decoder.decode(cell);
  if (!decoded && !check.toldNotUtf8) {
    addProblem(check, "not UTF-8 text; save the sheet as CSV in UTF-8");
    check.toldNotUtf8 = true;
  }
  return decoded;
}

// Puts the text of column's cell, trailing blanks dropped, into field.
template <std::size_t N>
void takeText(RowCheck& check, InventoryColumn column, FixedText<N>& field) {
  std::string_view cell = cellOf(check, column);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  std::optional<std::u32string> decoded = charactersOf(check, cell);
  if (!decoded) return;
  std::string bytes;
  for (char32_t c : *decoded) {
    std::optional<unsigned char> byte = cp437Byte(c);
    if (!byte) {
      addProblem(check,
                 std::string(columnName(column)) + " holds " + characterShown(c) + ", which is not in code page 437");
      return;
    }
    // Saved, the glyph's byte would cut the data file short at the next load.
    if (*byte == static_cast<unsigned char>(endOfDataMark)) {
      addProblem(check, std::string(columnName(column)) + " holds " + characterShown(c) +
                            ", whose byte would end the data file");
      return;
    }
    bytes += static_cast<char>(*byte);
  }
  if (decoded->size() > N) {
    addProblem(check, std::string(columnName(column)) + " is " + std::to_string(decoded->size()) +
                          " characters, at most " + std::to_string(N) + " fit");
    return;
  }
  field = bytes;
}

// The quantity in column's cell, as a number entry takes it.
float takeNumber(RowCheck& check, InventoryColumn column) {
  std::string_view cell = cellOf(check, column);
  if (!charactersOf(check, cell)) return 0;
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
ColumnPlaces placesOf(const CsvRow& header, std::vector<std::string>& problems, const std::string& prefix) {
  ColumnPlaces places;
  places.fill(-1);
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    std::string_view name = headerName(header.fields[i]);
    for (std::size_t column = 0; column < columnCount; ++column) {
      if (!sameName(name, inventoryColumnNames[column])) continue;
      if (places[column] >= 0) {
        problems.push_back(prefix + "two columns named " + std::string(inventoryColumnNames[column]));
      } else {
        places[column] = static_cast<int>(i);
      }
    }
  }
  if (places[static_cast<std::size_t>(InventoryColumn::partNumber)] < 0) {
    problems.push_back(prefix + "no Part number column; the first row names the columns: " + columnList());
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
  std::vector<CsvRow> rows = readCsv(text);
  auto prefix = [&](const CsvRow& row) { return std::string(name) + ":" + std::to_string(row.line) + ": "; };

  std::size_t first = 0;
  while (first < rows.size() && rows[first].fault.empty() && isBlankRow(rows[first])) ++first;
  if (first == rows.size()) {
    check.problems.push_back(std::string(name) + ": no rows; the first row names the columns: " + columnList());
    return check;
  }
  const CsvRow& header = rows[first];
  if (!header.fault.empty()) {
    check.problems.push_back(prefix(header) + header.fault);
    return check;
  }
  ColumnPlaces places = placesOf(header, check.problems, prefix(header));
  if (!check.problems.empty()) return check;

  Utf8Decoder decoder;
  int items = 0;
  for (std::size_t r = first + 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    if (!row.fault.empty()) {
      check.problems.push_back(prefix(row) + row.fault);
      continue;
    }
    if (isBlankRow(row) || repeatsHeader(row, header)) continue;
    if (row.fields.size() != header.fields.size()) {
      check.problems.push_back(prefix(row) + std::to_string(row.fields.size()) + " fields where the first row has " +
                               std::to_string(header.fields.size()));
      continue;
    }
    ++items;
    if (items == tableCapacity + 1) {
      check.problems.push_back(prefix(row) + "item " + std::to_string(items) + ": at most " +
                               std::to_string(tableCapacity) + " items fit");
    }
    RowCheck rowCheck{row, places, decoder, check.problems, prefix(row)};
    InventoryRecord item = itemOf(rowCheck);
    if (items <= tableCapacity) check.items.push_back(item);
  }
  // The import replaces the whole list: a sheet of column names alone would
  // empty it.
  if (check.problems.empty() && check.items.empty()) {
    check.problems.push_back(std::string(name) +
                             ": no items under the column names; importing it would empty the list");
  }
  if (!check.problems.empty()) check.items.clear();
  return check;
}

void replaceItems(const std::vector<InventoryRecord>& items) {
  std::size_t count = items.size() < static_cast<std::size_t>(tableCapacity) ? items.size() : tableCapacity;
  for (std::size_t i = 0; i < count; ++i) program.table[i + 1] = items[i];
  program.itemCount = static_cast<std::int16_t>(count);
}
