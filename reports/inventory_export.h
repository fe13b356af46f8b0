#pragma once
// The inventory for a spreadsheet: every item of the table as one row of CSV.

#include <string>

// The table as CSV text in UTF-8, after a byte order mark: the row of column
// names, then one row per item in slot order. Texts without their trailing
// blanks, each byte as its glyph; Have and Want in the data file's form of a
// number; Need as the restocking list computes it, 0 where nothing is needed;
// Price as its text. Every row ends with CR LF.
std::string inventoryCsv();
