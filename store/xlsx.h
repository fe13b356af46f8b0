#pragma once
// An Excel workbook (.xlsx, Office Open XML) of one sheet: a zip file of a
// few XML parts, made with minizip and zlib. Each cell is a text, stored as
// a text cell (an inline string) that no spreadsheet takes for a number, or
// a number; a column of texts is formatted as text (Excel's "@"), so that
// what is typed into it later stays text as well.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

enum class CellKind { text, number };

struct XlsxCell {
  CellKind kind;
  std::string_view value;  // UTF-8 text, or a number as XML Schema writes a double ("-0.5", "1.5E+07")
};

// The rows of a sheet being made.
struct XlsxSheet {
  std::string rowsXml;  // the rows so far, as the sheet's XML holds them
  int rows = 0;
};

// Appends a row of cells to sheet.
void appendXlsxRow(XlsxSheet& sheet, std::initializer_list<XlsxCell> cells);

// A text as an XML text of a cell holds it: &, < and > as entities; the
// characters that XML cannot hold (controls but tab and LF, U+FFFE and
// U+FFFF) and CR (which XML would read as LF) as Excel escapes them,
// "_x000D_", and so the "_" that would begin such an escape as "_x005F_".
std::string xlsxText(std::string_view text);

// The workbook holding sheet as its one sheet, named sheetName: the bytes of
// the .xlsx file. columns gives each column's kind, from the first, for its
// format. Its parts are dated 1980-01-01, so that the same sheet always
// gives the same bytes.
std::string xlsxWorkbook(const XlsxSheet& sheet, std::string_view sheetName, std::span<const CellKind> columns);
