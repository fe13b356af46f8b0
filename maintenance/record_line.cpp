/*
 * Prints one table slot as a screen line, joining the pieces until the description ends it. The
 * slot is used unchecked.
 */
#include "maintenance/record_line.h"

#include "store/inventory_table.h"
#include "terminal/console.h"

void showRecordLine(int slot, std::string_view gap) {
  const InventoryRecord& record = program.table[slot];
  printText(record.partNumber.view(), Ending::joined);
  // Column 16 directly follows a 15-character part number begun at column 1.
  printTab(16);
  printText(record.bin.view(), Ending::joined);
  printText("   ", Ending::joined);
  printNumber(record.have, Ending::joined);
  printText("  ", Ending::joined);
  printNumber(record.want, Ending::joined);
  printText("  ", Ending::joined);
  printText(record.price.view(), Ending::joined);
  printText(gap, Ending::joined);
  printText(record.description.view());
}
