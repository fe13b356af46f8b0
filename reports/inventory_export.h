#pragma once
// The inventory for a spreadsheet: every item of the table as one row of CSV,
// or of a workbook's sheet.

#include <string>

// The table as CSV text in UTF-8, after a byte order mark: the row of column
// names, then one row per item in slot order. Texts without their trailing
// blanks, each byte as its glyph; Have and Want in the data file's form of a
// number; Need as the restocking list computes it, 0 where nothing is needed;
// Price as its text. Every row ends with CR LF.
std::string inventoryCsv();

// The table as an Excel workbook (.xlsx) of one sheet, "Parts", with the
// rows and columns of inventoryCsv: the column names, Part number, Bin,
// Price and Description as text cells, Have, Want and Need as numbers (of
// the same value as the CSV's texts).
std::string inventoryWorkbook();
