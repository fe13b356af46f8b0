/*
 * Turns the item table into a CSV text or an Excel workbook, each returned as a string. Both begin
 * with a row of seven column names and go on with one row for each slot from 1 up, the quantity to
 * order being worked out on the way. They share the helpers that make the cells, but only the
 * workbook's numbers get a zero before a leading point.
 */
#include "reports/inventory_export.h"

#include <cstdio>
#include <string_view>

#include "reports/quantity_to_order.h"
#include "store/csv.h"
#include "store/inventory_columns.h"
#include "store/inventory_table.h"
#include "store/xlsx.h"
#include "terminal/cp437.h"
#include "terminal/number_format.h"

namespace {

// A text field without its trailing blanks, in UTF-8.
template <std::size_t N>
std::string cellText(const FixedText<N>& field) {
  // Blanks in front stay, and a field of nothing but blanks becomes an empty cell.
  std::string_view text = field.view();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return cp437ToUtf8(text);
}

// The quantity to order as a whole number, 0 for an item that needs none.
std::string needText(const InventoryRecord& item) {
  if (!needsRestocking(item)) return "0";
  double need = quantityToOrder(item.want, item.have);
  char digits[64];
  // "%.0f" rounds to a whole number and writes it without an exponent, however large.
  std::snprintf(digits, sizeof digits, "%.0f", need);
  return digits;
}

// A number's CSV text as a workbook's number: "0" before a leading point,
// as XML Schema wants it ("-.5" as "-0.5").
std::string workbookNumber(const std::string& text) {
  // The place where a leading point would stand, after a minus if there is one.
  const std::size_t point = text.starts_with('-') ? 1 : 0;
  // Leaves "12.5" and "-3" as they are; the length test keeps an empty text or a lone "-" from
  // being read past its end.
  if (text.size() <= point || text[point] != '.') return text;
  return text.substr(0, point) + "0" + text.substr(point);
}

}  // namespace

std::string inventoryCsv() {
  // The mark lets spreadsheet programs recognize the text as UTF-8, without which characters
  // beyond ASCII may be misread.
  std::string out(utf8ByteOrderMark);
  appendCsvRow(out, {inventoryColumnNames[0], inventoryColumnNames[1], inventoryColumnNames[2], inventoryColumnNames[3],
                     inventoryColumnNames[4], inventoryColumnNames[5], inventoryColumnNames[6]});
  const int items = itemsInTable();
  for (int slot = 1; slot <= items; ++slot) {
    const InventoryRecord& item = program.table[slot];
    appendCsvRow(out, {cellText(item.partNumber), cellText(item.bin), fileNumberText(item.have),
                       fileNumberText(item.want), needText(item), cellText(item.price), cellText(item.description)});
  }
  return out;
}

std::string inventoryWorkbook() {
  using enum CellKind;
  // In the order of the names and of each row's cells, which must change together. Part numbers
  // and bins are text so that a spreadsheet keeps "00123" instead of making it 123.
  constexpr CellKind columns[] = {text, text, number, number, number, text, text};
  XlsxSheet sheet;
  appendXlsxRow(sheet, {{text, inventoryColumnNames[0]},
                        {text, inventoryColumnNames[1]},
                        {text, inventoryColumnNames[2]},
                        {text, inventoryColumnNames[3]},
                        {text, inventoryColumnNames[4]},
                        {text, inventoryColumnNames[5]},
                        {text, inventoryColumnNames[6]}});
  const int items = itemsInTable();
  for (int slot = 1; slot <= items; ++slot) {
    const InventoryRecord& item = program.table[slot];
    const std::string have = workbookNumber(fileNumberText(item.have));
    const std::string want = workbookNumber(fileNumberText(item.want));
    const std::string need = needText(item);
    const std::string partNumber = cellText(item.partNumber), bin = cellText(item.bin);
    const std::string price = cellText(item.price), description = cellText(item.description);
    appendXlsxRow(sheet, {{text, partNumber},
                          {text, bin},
                          {number, have},
                          {number, want},
                          {number, need},
                          {text, price},
                          {text, description}});
  }
  return xlsxWorkbook(sheet, "Parts", columns);
}
