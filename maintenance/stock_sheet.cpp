/*
 * Checks a count or delivery sheet against the item table and works out the new quantities without
 * touching the table; a separate call writes them. The table's part numbers are gathered first,
 * then each row is looked up and turned into a quantity, with problems collected as it goes. A
 * single problem empties the changes, so a sheet is taken whole or not at all. Changes refer to
 * items by slot, so the table must not be rearranged between checking and applying.
 */
#include "maintenance/stock_sheet.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "maintenance/sheet_rows.h"
#include "maintenance/spreadsheet_numbers.h"
#include "terminal/cp437.h"
#include "terminal/number_format.h"

namespace {

constexpr std::array<std::string_view, 2> countColumns = {"Part number", "Have"};
constexpr std::array<std::string_view, 2> deliveryColumns = {"Part number", "Received"};
// These index both column lists, so the two must keep the same order.
constexpr std::size_t partNumberColumn = 0;
constexpr std::size_t quantityColumn = 1;

std::string_view trimmedPartNumber(const InventoryRecord& item) {
  std::string_view text = item.partNumber.view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool isBlankCell(std::string_view cell) { return cell.find_first_not_of(" \t") == std::string_view::npos; }

// The table's part numbers: each item's slot by its whole part number, and
// the part numbers without their trailing blanks, for what a spreadsheet
// may have made of one.
struct PartNumbers {
  // The keys view the table's own bytes and hold only while its part numbers stay unchanged. A
  // list of slots is kept because items may share a part number.
  std::unordered_map<std::string_view, std::vector<int>> slots;
  std::vector<std::string_view> trimmed;
};

PartNumbers partNumbersOfTable() {
  PartNumbers numbers;
  const int items = itemsInTable();
  for (int slot = 1; slot <= items; ++slot) {
    numbers.slots[program.table[slot].partNumber.view()].push_back(slot);
    numbers.trimmed.push_back(trimmedPartNumber(program.table[slot]));
  }
  return numbers;
}

// The problem of a part number that no item has, with what a spreadsheet
// may have made of one while the problems are still listed.
std::string notListed(const SheetReading& sheet, const PartNumbers& numbers, std::string_view shown,
                      std::string_view partNumber) {
  std::string problem = "Part number " + std::string(shown) + " is not in the list";
  // The look-alike search walks the table's part numbers for each unknown one, so it is skipped
  // once its result would not be listed.
  if (sheet.problems.size() >= sheetProblemsListed) return problem;
  const LookAlike alike = spreadsheetLookAlike(partNumber, numbers.trimmed);
  if (alike.change == SpreadsheetChange::none) return problem;
  return problem + "; it looks like \"" + std::string(alike.original) + "\" " +
         std::string(spreadsheetChangeText(alike.change)) + "; open the column as text";
}

}  // namespace

StockSheetCheck checkStockSheet(std::string_view text, std::string_view name, StockSheet kind) {
  StockSheetCheck check;
  SheetReading sheet{.name = name,
                     .columns = kind == StockSheet::count ? std::span<const std::string_view>(countColumns)
                                                          : std::span<const std::string_view>(deliveryColumns),
                     .problems = check.problems};
  const PartNumbers numbers = partNumbersOfTable();
  // The sheet's line of each slot it lists.
  std::unordered_map<int, int> listedOn;
  if (startSheet(sheet, text, 2)) {
    while (nextSheetRow(sheet)) {
      std::optional<std::string> partNumber = sheetText(sheet, partNumberColumn, partNumberWidth);
      const std::string_view quantityCell = sheetCell(sheet, quantityColumn);
      std::optional<float> quantity;
      // sheetNumber takes an empty cell as 0, so without this test a count left blank would set
      // the quantity to 0.
      if (isBlankCell(quantityCell)) {
        addRowProblem(sheet, std::string(sheet.columns[quantityColumn]) +
                                 " is empty; give the quantity (0 for none) or leave the line out");
      } else {
        quantity = sheetNumber(sheet, quantityColumn);
      }
      // The quantity has been judged by now, so a row with both cells wrong reports both.
      if (!partNumber) continue;
      FixedText<partNumberWidth> field;
      // The cell's text has lost its trailing blanks while the map's keys are whole fields, so it
      // goes through a field of the same width before the lookup.
      field = *partNumber;
      const std::string shown = cellShown(cp437ToUtf8(*partNumber));
      const auto found = numbers.slots.find(field.view());
      if (found == numbers.slots.end()) {
        addRowProblem(sheet, notListed(sheet, numbers, shown, *partNumber));
        continue;
      }
      const std::vector<int>& slots = found->second;
      if (slots.size() > 1) {
        addRowProblem(sheet, "Part number " + shown + " stands " + std::to_string(slots.size()) +
                                 " times in the list, so the line cannot tell which; change them on the screen");
        continue;
      }
      const int slot = slots.front();
      // emplace keeps the line already stored, so a third listing still names the first. The slot
      // is noted before a bad quantity ends the row, so that a later repeat is still found.
      auto [first, isNew] = listedOn.emplace(slot, sheet.row.line);
      if (!isNew) {
        addRowProblem(sheet,
                      "Part number " + shown + " is listed twice, first on line " + std::to_string(first->second));
        continue;
      }
      if (!quantity) continue;
      const InventoryRecord& item = program.table[slot];
      // With 10 on hand, a sheet's 5 gives 5 for a count and 15 for a delivery.
      const float newHave = kind == StockSheet::count ? *quantity : item.have + *quantity;
      if (std::isinf(newHave)) {
        addRowProblem(sheet, std::string(sheet.columns[quantityColumn]) + " " + cellShown(quantityCell) +
                                 " takes the quantity on hand beyond the largest number: Overflow");
        continue;
      }
      ++check.listed;
      // A quantity that the data file and the screens show as before is no change.
      if (fileNumberText(newHave) != fileNumberText(item.have)) {
        check.changes.push_back({item.partNumber, item.bin, item.have, newHave, slot});
      }
    }
  }
  finishSheet(sheet);
  // Good rows around a bad one have already been added, so they are taken back here.
  if (!check.problems.empty()) {
    check.listed = 0;
    check.changes.clear();
  }
  return check;
}

void applyQuantityChanges(const std::vector<QuantityChange>& changes) {
  // Writes the total worked out by the check, not the amount received, so applying the same
  // changes twice does not add a delivery twice.
  for (const QuantityChange& change : changes) program.table[change.slot].have = change.newHave;
}
