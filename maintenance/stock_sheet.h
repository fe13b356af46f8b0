#pragma once
// A stock count or a delivery from a spreadsheet: the quantity on hand of
// each part that the sheet lists, set to what was counted or increased by
// what was received, every line checked before any quantity changes. The
// sheet is read as the import reads its sheet (sheet_rows.h), by two
// columns: "Part number" and "Have" for a count (an export's sheet is one),
// "Part number" and "Received" for a delivery.

#include <string>
#include <string_view>
#include <vector>

#include "store/inventory_table.h"

enum class StockSheet { count, delivery };

// One item whose quantity on hand a sheet changes: what the history of the
// change needs, and the item's slot.
struct QuantityChange {
  FixedText<partNumberWidth> partNumber;
  FixedText<binWidth> bin;
  float oldHave = 0;
  float newHave = 0;
  int slot = 0;
};

// What checking a sheet found: how many items it lists and the changes they
// make, in the sheet's order, or the problems that refuse it.
struct StockSheetCheck {
  int listed = 0;  // items the sheet lists, changed or not
  // The items whose quantity on hand changes as the data file and the
  // screens show it (to seven significant digits).
  std::vector<QuantityChange> changes;
  // One line for each problem, as the import has them: "count.csv:4: Part
  // number "XY-10" is not in the list"; none when the sheet can be taken.
  std::vector<std::string> problems;
};

// Checks text, a sheet of kind, against the table's items. A problem is
// whatever the import refuses of a row or of the first row (both columns are
// required), and a part number that no item has (said with what a
// spreadsheet may have changed, as the import says it), that two or more
// items have (which of them the line means cannot be told), or that the
// sheet lists twice; a quantity that is empty, that a number entry refuses,
// or a delivery that takes the quantity on hand beyond the range of a
// number. name is the file's name in the problems.
StockSheetCheck checkStockSheet(std::string_view text, std::string_view name, StockSheet kind);

// Sets the quantity on hand of each change's item to its new one.
void applyQuantityChanges(const std::vector<QuantityChange>& changes);
