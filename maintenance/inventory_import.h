#pragma once
// The inventory from a spreadsheet: the rows of a CSV text checked, every
// one, and made the table's items only when all of them fit.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/sheet_rows.h"
#include "store/inventory_table.h"

// The most problems a check lists; a last line counts the others.
inline constexpr std::size_t importProblemsListed = sheetProblemsListed;

// What checking a CSV text found: the items it gives, in its order, or the
// problems that refuse it.
struct ImportCheck {
  std::vector<InventoryRecord> items;
  // One line for each problem, as "parts.csv:12: Description is 40
  // characters, at most 31 fit", in the order of the text's lines; after
  // importProblemsListed of them, one line for the others, as "parts.csv:
  // 2345 more problems not listed".
  std::vector<std::string> problems;
};

// Reads text, CSV in UTF-8 as a spreadsheet saves it, into items. The first
// row that is not blank names the columns (the export's names, in any order
// and letter case; Part number is required, Need and unknown names are
// ignored, a missing column gives blanks or 0). Each later row is an item,
// except blank rows and repeats of the first one. A problem is a row that is
// no well-formed CSV or has another number of fields than the first, a text
// that is not UTF-8, holds a character outside code page 437 or the glyph of
// Ctrl-Z (which would end the data file) or is longer than its field
// (trailing blanks not counted), a quantity that a number entry refuses, an
// item beyond the table's capacity, and a text without any item, which
// would empty the list. name is the file's name in the problems.
//
// Each row is compared with replaced, the items that the import would
// replace: a part number or bin that is none of theirs but one of them as a
// spreadsheet changes numbers (spreadsheet_numbers.h) is a problem, and a price of
// the same value as the one an item of the same part number has ("12.5" for
// "12.50") keeps that item's text. With replaced empty (--as-is) the rows are
// taken as they stand.
ImportCheck checkImport(std::string_view text, std::string_view name, std::span<const InventoryRecord> replaced = {});

// Makes items (at most the table's capacity) the table's items, in their order.
void replaceItems(const std::vector<InventoryRecord>& items);
