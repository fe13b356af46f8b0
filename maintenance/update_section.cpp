#include "maintenance/update_section.h"

#include <cstdint>
#include <string>
#include <utility>

#include "maintenance/part_number_search.h"
#include "maintenance/record_line.h"
#include "store/change.h"
#include "store/inventory_table.h"
#include "terminal/console.h"
#include "terminal/number_format.h"

namespace {

// Where the section goes next; each way out of a step names one of these.
enum class Step { menu, quantities, attribute, technician, partNumber, leave };

using PartNumberField = FixedText<partNumberWidth>;

// Working values of one visit to the section, zero or empty on entry.
struct UpdateState {
  float choice = 0;
  int currentSlot = 0;
  PartNumberField field{};  // every typed part number and the quit answer
  std::int16_t newQuantity = 0;
  float attributeChoice = 0;
  std::string confirmation;
};

// A change of the item that was record before it, from oldValue to newValue.
Change itemChange(ChangeKind kind, const InventoryRecord& record, std::string oldValue, std::string newValue) {
  return Change{.kind = kind,
                .partNumber = record.partNumber.str(),
                .bin = record.bin.str(),
                .oldValue = std::move(oldValue),
                .newValue = std::move(newValue)};
}

// Asks prompt into the part-number field, cut or padded to 15 characters.
void askPartNumberField(UpdateState& state, std::string_view prompt) {
  state.field.assign(askText(prompt, partNumberWidth));
}

// True when the part-number field holds only blanks.
bool fieldIsBlank(const UpdateState& state) {
  return state.field.view().find_first_not_of(' ') == std::string_view::npos;
}

// Looks the part-number field up in the items; sets the current slot and
// returns true on the first equal part number.
bool findField(UpdateState& state) {
  state.currentSlot = findPartNumber(state.field);
  return state.currentSlot != 0;
}

// After a failed search: a small "y" leaves the section, anything else goes
// back to the section menu.
Step askNotFoundQuestion(UpdateState& state) {
  askPartNumberField(state, "couldn't find it, want to quit y or n");
  PartNumberField yes;
  yes.assign("y");
  return state.field.view() == yes.view() ? Step::leave : Step::menu;
}

// Shows the section menu and reads the choice.
Step showMenu(UpdateState& state) {
  clearScreen();
  printText("");
  printText("");
  printText(" This is a routine for rapidly updating changing quantities");
  printText(" of parts in stock. You can change other attributes for your parts");
  printText(" such as BIN WANT PRICE DESCRIPTION, or your NAME and NUMBER ");
  printText(" by choosing from the list below. ");
  printText(" change part quantities...................................1");
  printText(" change BIN, WANT, PRICE, DESCRIPTION,....................2");
  printText(" change YOUR NAME AND TECH NUMBER.........................3");
  printText(" change THE PART NUMBER...................................4");
  printText(" quit.....................................................5");
  state.choice = askNumber(" enter number ?");
  if (state.choice == 1) return Step::quantities;
  if (state.choice == 2) return Step::attribute;
  if (state.choice == 3) return Step::technician;
  if (state.choice == 4) return Step::partNumber;
  return Step::leave;
}

// One pass of the quantity loop: one part number, one new quantity on hand.
Step changeOneQuantity(UpdateState& state) {
  clearScreen();
  printText("");
  printText("just push enter to quit");
  askPartNumberField(state, "enter part number    ");
  printText(state.field.view());
  if (fieldIsBlank(state)) return Step::menu;
  if (!findField(state)) return askNotFoundQuestion(state);

  printText("PART#          BIN# HAVE WANT PRICE          DESCRIPTION");
  showRecordLine(state.currentSlot, "       ");
  printText("");
  state.newQuantity = askInteger("new quantity");
  InventoryRecord& record = program.table[state.currentSlot];
  const std::string before = fileNumberText(record.have);
  record.have = state.newQuantity;
  keepChange(itemChange(ChangeKind::quantityOnHand, record, before, fileNumberText(record.have)));
  return Step::quantities;
}

// Changes one of bin, want, description or price of one item.
Step changeOneAttribute(UpdateState& state) {
  askPartNumberField(state, "what part number will have an attribute changed ");
  if (!findField(state)) return askNotFoundQuestion(state);

  printText("");
  printText("bin = 1 want = 2 description = 3 price = 4 quit = 5 ");
  state.attributeChoice = askNumber("enter number");
  InventoryRecord& record = program.table[state.currentSlot];
  const InventoryRecord before = record;
  if (state.attributeChoice == 1) {
    record.bin.assign(askText("bin ", binWidth));
    keepChange(itemChange(ChangeKind::bin, before, before.bin.str(), record.bin.str()));
  } else if (state.attributeChoice == 2) {
    record.want = askNumber("want ");
    keepChange(
        itemChange(ChangeKind::quantityWanted, before, fileNumberText(before.want), fileNumberText(record.want)));
  } else if (state.attributeChoice == 3) {
    record.description.assign(askText("description", descriptionWidth));
    keepChange(itemChange(ChangeKind::description, before, before.description.str(), record.description.str()));
  } else if (state.attributeChoice == 4) {
    record.price.assign(askText("price", priceWidth));
    keepChange(itemChange(ChangeKind::price, before, before.price.str(), record.price.str()));
  }
  return Step::menu;
}

// Takes the technician's name and number as typed, at any length.
Step changeTechnician() {
  std::string before = program.techName;
  program.techName = askText("type your name now ", 0);
  printText(program.techName);
  keepChange({.kind = ChangeKind::technicianName, .oldValue = before, .newValue = program.techName});
  before = program.techNumber;
  program.techNumber = askText("and your tech number", 0);
  printText(program.techNumber);
  keepChange({.kind = ChangeKind::technicianNumber, .oldValue = before, .newValue = program.techNumber});
  printText("push a key");
  pauseForKey();
  return Step::menu;
}

// One try at renaming an item; only a confirmation of "n" asks again.
Step changePartNumber(UpdateState& state) {
  clearScreen();
  printText("");
  printText("");
  askPartNumberField(state, " what is current part number to be changed ");
  if (!findField(state)) return askNotFoundQuestion(state);

  askPartNumberField(state, " what is new part number ");
  state.confirmation = askText(" is the new number entered correctly ? y or n ", 0);
  if (state.confirmation == "n") return Step::partNumber;
  InventoryRecord& record = program.table[state.currentSlot];
  const InventoryRecord before = record;
  record.partNumber = state.field;
  keepChange(itemChange(ChangeKind::partNumber, before, before.partNumber.str(), record.partNumber.str()));
  return Step::menu;
}

}  // namespace

Screen updateSection() {
  UpdateState state;
  Step step = Step::menu;
  for (;;) {
    switch (step) {
      case Step::menu:
        step = showMenu(state);
        break;
      case Step::quantities:
        step = changeOneQuantity(state);
        break;
      case Step::attribute:
        step = changeOneAttribute(state);
        break;
      case Step::technician:
        step = changeTechnician();
        break;
      case Step::partNumber:
        step = changePartNumber(state);
        break;
      case Step::leave:
        return Screen::mainMenu;
    }
  }
}
