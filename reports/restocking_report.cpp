// Main-menu choice 4: the count of items below their wanted quantity and, when
// the technician says the printer is ready, the printed restocking list.

#include "reports/restocking_report.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/quantity_to_order.h"
#include "store/inventory_table.h"
#include "terminal/console.h"
#include "terminal/printer.h"

namespace {

const char* const printedHeading = "PART#          BIN# HAVE  WANT NEED PRICE          DESCRIPTION";

// Prints need in the integer format, at its true value however large.
void printNeed(double need) {
  if (need <= INT32_MAX) {
    printerInteger(static_cast<std::int32_t>(need), Ending::joined);
    return;
  }
  char digits[64];
  std::snprintf(digits, sizeof digits, " %.0f ", need);
  printerText(digits, Ending::joined);
}

// One item as its two printed lines: quantities first, price and description below.
void printRow(const InventoryRecord& item) {
  printerText(item.partNumber.view(), Ending::joined);
  printerTab(16);
  printerText(item.bin.view(), Ending::joined);
  printerText("  ", Ending::joined);
  printerNumber(item.have, Ending::joined);
  printerText("    ", Ending::joined);
  printerNumber(item.want, Ending::joined);
  printerText("  ", Ending::joined);
  printNeed(quantityToOrder(item.want, item.have));
  printerTab(36);
  printerText(item.price.view(), Ending::joined);
  printerText("     ", Ending::joined);
  printerText(item.description.view());
}

}  // namespace

int restockingCount() {
  int count = 0;
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    if (needsRestocking(program.table[slot])) ++count;
  }
  return count;
}

void printRestockingReport() {
  printerBeginJob("Binwise restocking report");
  printerText(dateText(), Ending::joined);
  printerTab(20);
  printerText("please restock these items for ");
  printerText(program.techName, Ending::joined);
  printerText("  ", Ending::joined);
  printerText("tech ", Ending::joined);
  printerText(program.techNumber);
  printerText(printedHeading);
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    if (needsRestocking(program.table[slot])) printRow(program.table[slot]);
  }
  printerEndJob();
}

Screen restockingSection() {
  clearScreen();
  for (int line = 0; line < 8; ++line) printText("");
  printText("                   checking list");
  printText("");
  // Shown in the single-precision format, as a count of at most 701 is exactly.
  printNumber(static_cast<float>(restockingCount()), Ending::joined);
  printText("items need restocking, printer ready?");
  std::string answer = askText("y to print, n to quit ");
  if (answer == "y") printRestockingReport();
  return Screen::mainMenu;
}
