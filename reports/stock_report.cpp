// Main-menu choice 1: the look-up and listing of the stock on the screen, and
// the same selection as a dated hard copy.

#include "reports/stock_report.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "store/inventory_table.h"
#include "terminal/console.h"
#include "terminal/printer.h"
#include "terminal/screen_model.h"

namespace {

const char* const screenHeading = "PART #              BIN# HAVE  WANT  PRICE            DESCRIPTION";
const char* const printedHeading = "PART#         BIN# HAVE WANT PRICE           DESCRIPTION";

// True when the item belongs to the selection that search names.
bool isSelected(const InventoryRecord& item, std::string_view search) {
  return selectsItem(search, item.partNumber.view(), item.bin.view());
}

// The first screen up to the count line.
void showFirstScreen() {
  clearScreen();
  printText("");
  printText("enter part to display or enter LIST for entire inventory listing");
  printText("Not sure of the number? Just enter the first few digits");
  printText("");
  printText("push ENTER for main menu");
  printText("");
  printText("");
  printText("there is ", Ending::joined);
  printInteger(program.itemCount, Ending::joined);
  printText(" items to print");
}

// Tells the technician that there is too little stock to list, and waits.
void showTooFewItems() {
  clearScreen();
  printText("");
  printText("");
  printText("");
  printText("    You need to enter more than three parts in the Entry section");
  printText("    to display anything here");
  pauseForKey();
}

// One item as a line of the screen listing.
void showRow(const InventoryRecord& item) {
  printText(item.partNumber.view(), Ending::joined);
  printTab(19);
  printText(item.bin.view(), Ending::joined);
  printText("  ", Ending::joined);
  printNumber(item.have, Ending::joined);
  printText("  ", Ending::joined);
  printNumber(item.want, Ending::joined);
  printText("  ", Ending::joined);
  printText(item.price.view(), Ending::joined);
  printText("    ", Ending::joined);
  printText(item.description.view());
}

// The screen listing of the selection, under the technician's name and number.
void showListing(std::string_view search) {
  printText("Tech Name ", Ending::joined);
  printText(program.techName, Ending::joined);
  printText(" Tech Number ", Ending::joined);
  printText(program.techNumber, Ending::joined);
  printText(screenHeading);
  printText(std::string(70, '_'));
  // The listing scrolls on without a pause, and each row ends its line: the
  // last textRows rows leave nothing of what came before them on the screen.
  // Only those are shown, so that a long listing costs what a screenful does.
  int lastSlots[textRows];  // the last selected slots, the nth selected at [n % textRows]
  int selected = 0;
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    if (isSelected(program.table[slot], search)) lastSlots[selected++ % textRows] = slot;
  }
  for (int n = std::max(0, selected - textRows); n < selected; ++n) showRow(program.table[lastSlots[n % textRows]]);
}

// One item as a line (or two, when the quantities are wide) of the hard copy.
void printRow(const InventoryRecord& item) {
  printerText(item.partNumber.view(), Ending::joined);
  printerText("  ", Ending::joined);
  printerText(item.bin.view(), Ending::joined);
  printerText("  ", Ending::joined);
  printerNumber(item.have, Ending::joined);
  printerText("  ", Ending::joined);
  printerNumber(item.want, Ending::joined);
  printerText("  ", Ending::joined);
  printerText(item.price.view(), Ending::joined);
  printerText("  ", Ending::joined);
  printerText(item.description.view());
}

}  // namespace

void printStockHardCopy(std::string_view search) {
  printerBeginJob("Binwise stock report");
  printerText(dateText(), Ending::joined);
  printerTab(20);
  printerText("inventory listing");
  printerText(program.techName, Ending::joined);
  printerTab(25);
  printerText(program.techNumber);
  printerText(printedHeading);
  printerText("");
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    if (isSelected(program.table[slot], search)) printRow(program.table[slot]);
  }
  printerEndJob();
}

Screen stockReportSection() {
  for (;;) {
    showFirstScreen();
    if (program.itemCount < 3) {
      showTooFewItems();
      return Screen::mainMenu;
    }
    printText("");
    std::string search = askText("enter number please");
    if (search.empty()) return Screen::mainMenu;

    showListing(search);
    printText("");
    printText("");
    printText("want a hard copy of this list y or n");
    pauseForKey();
    if (takeWaitingKey() == "y") printStockHardCopy(search);
  }
}

bool selectsItem(std::string_view search, std::string_view partNumber, std::string_view bin) {
  if (search == "list" || search == "LIST") return true;
  if (search.size() <= partNumberWidth && partNumber.substr(0, search.size()) == search) return true;
  return bin == search;
}
