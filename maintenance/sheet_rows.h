#pragma once
// A spreadsheet's rows, read from its CSV text by the names of their columns,
// for the import, the stock count and the delivery. The first row that is not
// blank names the columns: in any order and letter case, blanks around a
// name and a byte order mark before it (a second file's, when two exports
// were joined) not counting; unknown names are ignored. Every later row is
// read by those names, but for blank rows and repeats of the first row. What
// is wrong is a problem, each naming the file and its line
// ("parts.csv:12: Description is 40 characters, at most 31 fit"), in the
// order of the text's lines.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/csv.h"

// The most problems a sheet lists; a last line counts the others.
inline constexpr std::size_t sheetProblemsListed = 100;

// Where reading a sheet stands.
struct SheetReading {
  std::string_view name;                      // the file's name in the problems
  std::span<const std::string_view> columns;  // the names of the columns it reads
  std::vector<std::string>& problems;         // those listed so far
  std::size_t unlisted = 0;                   // those found beyond sheetProblemsListed
  CsvReader reader{};
  CsvRow header{};
  CsvRow row{};               // the row read last
  std::vector<int> places{};  // each column's field in the rows, -1 where the sheet has none
  bool toldNotUtf8 = false;   // the row read last has been told as no UTF-8
};

// Starts reading text as a sheet of sheet.columns, of which the first
// required must be there. False, with the problem, when text has no rows or
// its first row is no well-formed CSV, names a column twice or lacks a
// required one ("no Part number column; the first row names the columns:
// Part number,Have").
bool startSheet(SheetReading& sheet, std::string_view text, std::size_t required);

// Reads the next row into sheet.row; false at the text's end. A row that is
// no well-formed CSV, or has another number of fields than the first row, is
// a problem and passed over.
bool nextSheetRow(SheetReading& sheet);

// The problem what of the row read last ("parts.csv:12: " before it).
void addRowProblem(SheetReading& sheet, std::string_view what);

// Adds the line that counts the problems not listed, if there are any
// ("parts.csv: 2345 more problems not listed").
void finishSheet(SheetReading& sheet);

// The row's cell of column (an index into sheet.columns); empty where the
// sheet has no such column.
std::string_view sheetCell(const SheetReading& sheet, std::size_t column);

// The cell of column as code page 437 bytes, trailing blanks dropped: empty
// with a problem when it is not UTF-8 (told once a row), holds a character
// outside code page 437 or the glyph of Ctrl-Z (which would end the data
// file), or is longer than width characters.
std::optional<std::string> sheetText(SheetReading& sheet, std::size_t column, std::size_t width);

// The quantity in the cell of column, as a number entry takes it (an empty
// cell is 0): empty with a problem when the entry is refused.
std::optional<float> sheetNumber(SheetReading& sheet, std::size_t column);

// A cell's text as a problem quotes it: in double quotes, by the shown-text
// rule; a long cell by its first 64 bytes and "...".
std::string cellShown(std::string_view cell);
