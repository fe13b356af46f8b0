/*
 * Builds inventory items from the rows of a CSV sheet and, as a separate step, copies a list of
 * items into the program's table. checkImport turns each usable row into an item and compares it
 * with the items to be replaced, while problems from the row reader and from the comparisons
 * gather in one list. A single problem empties the items, so the result holds one or the other.
 * The table stays untouched until replaceItems runs.
 */
#include "maintenance/inventory_import.h"

#include <optional>
#include <string>

#include "maintenance/sheet_rows.h"
#include "maintenance/spreadsheet_numbers.h"
#include "store/inventory_columns.h"

namespace {

// A text field without its trailing blanks.
template <std::size_t N>
std::string_view trimmed(const FixedText<N>& field) {
  // The result points into the field itself, so the field must outlive it.
  std::string_view text = field.view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

template <std::size_t N>
void takeText(SheetReading& sheet, InventoryColumn column, FixedText<N>& field) {
  // On a refused cell the field keeps its initial value; sheetText has already added the problem
  // that later discards every item.
  if (std::optional<std::string> text = sheetText(sheet, static_cast<std::size_t>(column), N)) field = *text;
}

float takeNumber(SheetReading& sheet, InventoryColumn column) {
  return sheetNumber(sheet, static_cast<std::size_t>(column)).value_or(0);
}

// The row's item, its problems added in the order of the export's columns.
InventoryRecord itemOf(SheetReading& sheet) {
  InventoryRecord item;
  takeText(sheet, InventoryColumn::partNumber, item.partNumber);
  takeText(sheet, InventoryColumn::bin, item.bin);
  item.have = takeNumber(sheet, InventoryColumn::have);
  item.want = takeNumber(sheet, InventoryColumn::want);
  takeText(sheet, InventoryColumn::price, item.price);
  takeText(sheet, InventoryColumn::description, item.description);
  return item;
}

}  // namespace

ImportCheck checkImport(std::string_view text, std::string_view name, std::span<const InventoryRecord> replaced) {
  ImportCheck check;
  SheetReading sheet{.name = name, .columns = inventoryColumnNames, .problems = check.problems};
  std::vector<std::string_view> partNumbers, bins;
  // Taken by reference: the stored views point into these items, and a copy would leave them
  // dangling.
  for (const InventoryRecord& item : replaced) {
    partNumbers.push_back(trimmed(item.partNumber));
    bins.push_back(trimmed(item.bin));
  }
  int items = 0;
  if (startSheet(sheet, text, 1)) {
    while (nextSheetRow(sheet)) {
      ++items;
      // Equality reports the excess once, at the first item too many.
      if (items == tableCapacity + 1) {
        addRowProblem(sheet,
                      "item " + std::to_string(items) + ": at most " + std::to_string(tableCapacity) + " items fit");
      }
      InventoryRecord item = itemOf(sheet);
      // Rows past the capacity are still read above for their cell problems, but are neither
      // compared nor kept.
      if (items > tableCapacity) continue;
      const struct {
        InventoryColumn column;
        std::string_view shown;
        const std::vector<std::string_view>& existing;
      } keys[] = {{InventoryColumn::partNumber, trimmed(item.partNumber), partNumbers},
                  {InventoryColumn::bin, trimmed(item.bin), bins}};
      for (const auto& key : keys) {
        const LookAlike alike = spreadsheetLookAlike(key.shown, key.existing);
        if (alike.change == SpreadsheetChange::none) continue;
        addRowProblem(sheet, std::string(columnName(key.column)) + " \"" + std::string(key.shown) + "\" looks like \"" +
                                 std::string(alike.original) + "\" " +
                                 std::string(spreadsheetChangeText(alike.change)) +
                                 "; open the column as text, or import with --as-is");
      }
      // A price that a spreadsheet took for a number keeps the text it had.
      for (const InventoryRecord& old : replaced) {
        if (old.partNumber.view() != item.partNumber.view()) continue;
        // With "3.10" listed and "3.1" in the sheet, the texts differ but the values agree, so
        // "3.10" is stored.
        if (old.price.view() != item.price.view() && sameDecimalValue(trimmed(old.price), trimmed(item.price))) {
          item.price = old.price.view();
          break;
        }
      }
      check.items.push_back(item);
    }
  }
  // The import replaces the whole list: a sheet of column names alone would
  // empty it.
  if (check.problems.empty() && sheet.unlisted == 0 && check.items.empty()) {
    check.problems.push_back(std::string(name) +
                             ": no items under the column names; importing it would empty the list");
  }
  // Comes after the last problem is added, because it appends the count of the unlisted ones.
  finishSheet(sheet);
  if (!check.problems.empty()) check.items.clear();
  return check;
}

void replaceItems(const std::vector<InventoryRecord>& items) {
  std::size_t count = items.size() < static_cast<std::size_t>(tableCapacity) ? items.size() : tableCapacity;
  // Slots start at 1, so items[0] goes to slot 1. Slots beyond the new count keep their old
  // records, and itemCount puts them out of use.
  for (std::size_t i = 0; i < count; ++i) program.table[i + 1] = items[i];
  program.itemCount = static_cast<std::int16_t>(count);
}
