#pragma once
// A change that the screens have made to the inventory, and the one place
// every completed change goes through before the screen goes on: there the
// work of the run is put on the disk (store/rescue_file.h) and the change
// recorded in the history (store/history.h).

#include <ctime>
#include <string>

struct InventoryRecord;

enum class ChangeKind {
  itemEntered,  // a new item, after its last field
  itemDeleted,
  quantityOnHand,  // have
  bin,
  quantityWanted,  // want
  description,
  price,
  partNumber,
  technicianName,    // in the update section or the first-run set-up
  technicianNumber,  // likewise
  partNumberOrder,   // the sort moved items
  // Made from the command line, never given to keepChange:
  itemsImported,     // the whole list replaced from a sheet
  quantityCounted,   // have, from a stock count
  quantityReceived,  // have, after a delivery
};

// What changed, as the screens show it: texts at their full width (the
// technician's name and number as typed), numbers in their screen form
// without its blanks; the item entered or deleted as itemValues gives it;
// an import as the number of items and the sheet ("12 items from parts.csv").
struct Change {
  ChangeKind kind = ChangeKind::itemEntered;
  // The item's part number and bin, as they were before a change of either;
  // empty for the technician's details, the order and an import.
  std::string partNumber{};
  std::string bin{};
  std::string oldValue{};  // empty where there is none: an item entered, the order, an import
  std::string newValue{};  // empty where there is none: an item deleted, the order
  std::time_t time = 0;    // when it was made; keepChange sets it
};

// The values of item other than its part number and bin, as one text for
// the item entered or deleted: have 5, want 10, price "12.50", description
// "DRUM UNIT", the texts without their trailing blanks.
std::string itemValues(const InventoryRecord& item);

// Keeps change: the file that keeps the run's work is brought up to date,
// and the change recorded in the history once that file is the one the next
// start offers back (until then its line waits, store/history.h); what is
// written is durable when this returns. When either fails the run goes on,
// and the screen says on a line of its own that the work could not be kept,
// or the change not written.
void keepChange(Change change);

// For tests, fuzzing and benchmarks only.

// How many changes keepChange has been given in this process, and the last
// of them, time included.
int changesKept();
const Change& lastKeptChange();
