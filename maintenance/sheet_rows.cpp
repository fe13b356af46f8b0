#include "maintenance/sheet_rows.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "store/record_format.h"
#include "terminal/cp437.h"
#include "terminal/entry_value.h"
#include "terminal/shown_text.h"

namespace {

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

// True when row repeats the header, as a second file's first row does when
// two exports were joined.
bool repeatsHeader(const CsvRow& row, const CsvRow& header) {
  if (row.fields.size() != header.fields.size()) return false;
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    if (!sameName(headerName(row.fields[i]), headerName(header.fields[i]))) return false;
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

// The one converter, opened once for every sheet the program reads.
Utf8Decoder& decoder() {
  static Utf8Decoder shared;
  return shared;
}

std::string columnList(std::span<const std::string_view> columns) {
  std::string list;
  for (std::string_view name : columns) {
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

void addProblem(SheetReading& sheet, std::string line) {
  if (sheet.problems.size() < sheetProblemsListed) {
    sheet.problems.push_back(std::move(line));
  } else {
    ++sheet.unlisted;
  }
}

std::string prefixOf(const SheetReading& sheet, const CsvRow& row) {
  return std::string(sheet.name) + ":" + std::to_string(row.line) + ": ";
}

// True when the cell is UTF-8; a problem otherwise (told once a row).
bool isUtf8Cell(SheetReading& sheet, std::string_view cell) {
  if (decoder().isUtf8(cell)) return true;
  if (!sheet.toldNotUtf8) {
    addRowProblem(sheet, "not UTF-8 text; save the sheet as CSV in UTF-8");
    sheet.toldNotUtf8 = true;
  }
  return false;
}

}  // namespace

bool startSheet(SheetReading& sheet, std::string_view text, std::size_t required) {
  sheet.reader = csvReaderOf(text);
  const std::string named = "the first row names the columns: " + columnList(sheet.columns);
  bool found = false;
  while (!found && readCsvRow(sheet.reader, sheet.header)) {
    found = !sheet.header.fault.empty() || !isBlankRow(sheet.header);
  }
  if (!found) {
    addProblem(sheet, std::string(sheet.name) + ": no rows; " + named);
    return false;
  }
  const std::string prefix = prefixOf(sheet, sheet.header);
  if (!sheet.header.fault.empty()) {
    addProblem(sheet, prefix + sheet.header.fault);
    return false;
  }
  sheet.places.assign(sheet.columns.size(), -1);
  bool wellNamed = true;
  for (std::size_t i = 0; i < sheet.header.fields.size(); ++i) {
    std::string_view name = headerName(sheet.header.fields[i]);
    for (std::size_t column = 0; column < sheet.columns.size(); ++column) {
      if (!sameName(name, sheet.columns[column])) continue;
      if (sheet.places[column] >= 0) {
        addProblem(sheet, prefix + "two columns named " + std::string(sheet.columns[column]));
        wellNamed = false;
      } else {
        sheet.places[column] = static_cast<int>(i);
      }
    }
  }
  for (std::size_t column = 0; column < required && column < sheet.columns.size(); ++column) {
    if (sheet.places[column] >= 0) continue;
    addProblem(sheet, prefix + "no " + std::string(sheet.columns[column]) + " column; " + named);
    wellNamed = false;
  }
  return wellNamed;
}

bool nextSheetRow(SheetReading& sheet) {
  while (readCsvRow(sheet.reader, sheet.row)) {
    sheet.toldNotUtf8 = false;
    if (!sheet.row.fault.empty()) {
      addRowProblem(sheet, sheet.row.fault);
      continue;
    }
    if (isBlankRow(sheet.row) || repeatsHeader(sheet.row, sheet.header)) continue;
    if (sheet.row.fields.size() != sheet.header.fields.size()) {
      addRowProblem(sheet, std::to_string(sheet.row.fields.size()) + " fields where the first row has " +
                               std::to_string(sheet.header.fields.size()));
      continue;
    }
    return true;
  }
  return false;
}

void addRowProblem(SheetReading& sheet, std::string_view what) {
  addProblem(sheet, prefixOf(sheet, sheet.row) + std::string(what));
}

void finishSheet(SheetReading& sheet) {
  if (sheet.unlisted == 0) return;
  sheet.problems.push_back(std::string(sheet.name) + ": " + std::to_string(sheet.unlisted) +
                           " more problems not listed");
  sheet.unlisted = 0;
}

std::string_view sheetCell(const SheetReading& sheet, std::size_t column) {
  const int place = sheet.places[column];
  return place < 0 ? std::string_view() : std::string_view(sheet.row.fields[static_cast<std::size_t>(place)]);
}

std::optional<std::string> sheetText(SheetReading& sheet, std::size_t column, std::size_t width) {
  std::string_view cell = sheetCell(sheet, column);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  if (!isUtf8Cell(sheet, cell)) return std::nullopt;
  const std::string name(sheet.columns[column]);
  std::string bytes;
  std::size_t characters = 0;
  bool refused = false;
  decoder().forEachCharacter(cell, [&](char32_t c) {
    std::optional<unsigned char> byte = cp437Byte(c);
    if (!byte) {
      addRowProblem(sheet, name + " holds " + characterShown(c) + ", which is not in code page 437");
      refused = true;
      return false;
    }
    // Saved, the glyph's byte would cut the data file short at the next load.
    if (*byte == static_cast<unsigned char>(endOfDataMark)) {
      addRowProblem(sheet, name + " holds " + characterShown(c) + ", whose byte would end the data file");
      refused = true;
      return false;
    }
    // Only the characters that fit are kept; the others are counted.
    if (++characters <= width) bytes += static_cast<char>(*byte);
    return true;
  });
  if (refused) return std::nullopt;
  if (characters > width) {
    addRowProblem(
        sheet, name + " is " + std::to_string(characters) + " characters, at most " + std::to_string(width) + " fit");
    return std::nullopt;
  }
  return bytes;
}

std::optional<float> sheetNumber(SheetReading& sheet, std::size_t column) {
  std::string_view cell = sheetCell(sheet, column);
  if (!isUtf8Cell(sheet, cell)) return std::nullopt;
  NumberEntry entry = convertNumberEntry(cell);
  const std::string name(sheet.columns[column]);
  switch (entry.refusal) {
    case EntryRefusal::none:
      return entry.value;
    case EntryRefusal::redo:
      addRowProblem(sheet, name + " " + cellShown(cell) + " is not a number");
      break;
    case EntryRefusal::overflow:
    case EntryRefusal::typeMismatch:
      addRowProblem(sheet, name + " " + cellShown(cell) + ": " + refusalMessage(entry.refusal));
      break;
  }
  return std::nullopt;
}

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
