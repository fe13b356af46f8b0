#include "maintenance/enter_delete_section.h"

#include <cstdint>
#include <string>

#include "maintenance/part_number_search.h"
#include "maintenance/record_line.h"
#include "maintenance/sort_by_part_number.h"
#include "store/change.h"
#include "store/inventory_table.h"
#include "terminal/console.h"

namespace {

// Where the section goes next; each way out of a step names one of these.
enum class Step { menu, entry, deletion, leave };

// Working values of one visit to the section, zero or empty on entry.
struct EnterDeleteState {
  float choice = 0;
  int currentSlot = 0;
};

// Shows the section menu, sorts the table and reads the choice.
Step showMenu(EnterDeleteState& state) {
  clearScreen();
  printText("");
  printText(" to enter NEW items......................1");
  printText(" to delete items.........................2");
  printText(" to quit.................................3");
  printText("");
  printText("there's now ", Ending::joined);
  printInteger(program.itemCount, Ending::joined);
  printText(" items on hand");
  printText("");
  if (sortByPartNumber()) keepChange({.kind = ChangeKind::partNumberOrder});
  state.choice = askNumber("enter number");
  state.currentSlot = 1;
  if (state.choice == 1) return Step::entry;
  if (state.choice == 2) return Step::deletion;
  clearScreen();
  return Step::leave;
}

// One pass of the entry loop: shows the current item, takes one new part
// number and, unless it is empty or listed, the rest of the item.
Step enterOneItem(EnterDeleteState& state) {
  clearScreen();
  if (program.itemCount != 0) {
    if (program.itemCount >= tableCapacity) {
      printText("filelength error, maximum number of items");
      pauseForKey();
      return Step::leave;
    }
    printText("");
    printText("");
    printText("PART#           BIN# HAVE WANT PRICE                DESCRIPTION");
    printText("");
    showRecordLine(state.currentSlot, "      ");
  }
  printText("");
  printText("");
  printText("");
  printText("to escape press ENTER or type the part and enter it as you will");
  printText("EVERY TIME");
  printText("");

  std::string newPartNumber = askText("", 0);
  if (newPartNumber.empty()) return Step::menu;

  // Compared in the form it would be stored in: 15 characters, padded.
  FixedText<partNumberWidth> storedForm;
  storedForm.assign(newPartNumber);
  if (int listed = findPartNumber(storedForm); listed != 0) {
    printText("already have it listed");
    pauseForKey();
    state.currentSlot = listed;
    return Step::entry;
  }

  std::string newBin = askText("bin number to 4 digits/letters", 0);
  std::int16_t newHave = askInteger("quantity you have on hand - two digits");
  std::int16_t newWant = askInteger("quantity you want on hand - two digits");
  std::string newPrice = askText("price of item", 0);
  std::string newDescription = askText("a short description of item to 30 characters", 0);

  program.itemCount = static_cast<std::int16_t>(program.itemCount + 1);
  state.currentSlot = program.itemCount;
  InventoryRecord& record = program.table[state.currentSlot];
  record.partNumber.assign(newPartNumber);
  record.bin.assign(newBin);
  record.have = newHave;
  record.want = newWant;
  record.description.assign(newDescription);
  record.price.assign(newPrice);
  keepChange({.kind = ChangeKind::itemEntered,
              .partNumber = record.partNumber.str(),
              .bin = record.bin.str(),
              .newValue = itemValues(record)});
  return Step::entry;
}

// Deletes the first item with the typed part number by moving the last item
// into its slot; no confirmation.
Step deleteOneItem() {
  clearScreen();
  printText("");
  printText("");
  soundBell();
  FixedText<partNumberWidth> toDelete;
  toDelete.assign(askText("enter part number to be deleted", partNumberWidth));

  if (int slot = findPartNumber(toDelete); slot != 0) {
    const Change deleted{.kind = ChangeKind::itemDeleted,
                         .partNumber = toDelete.str(),
                         .bin = program.table[slot].bin.str(),
                         .oldValue = itemValues(program.table[slot])};
    exchangeSlots(slot, program.itemCount);
    program.itemCount = static_cast<std::int16_t>(program.itemCount - 1);
    keepChange(deleted);
    return Step::menu;
  }
  printText(" can't find it please check p/n ok?");
  pauseForKey();
  return Step::menu;
}

}  // namespace

Screen enterDeleteSection() {
  EnterDeleteState state;
  Step step = Step::menu;
  for (;;) {
    switch (step) {
      case Step::menu:
        step = showMenu(state);
        break;
      case Step::entry:
        step = enterOneItem(state);
        break;
      case Step::deletion:
        step = deleteOneItem();
        break;
      case Step::leave:
        return Screen::mainMenu;
    }
  }
}
