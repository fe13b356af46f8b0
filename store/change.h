#pragma once
// A change that the screens have made to the inventory, and the one place
// every completed change goes through before the screen goes on: there the
// work of the run is put on the disk (store/rescue_file.h).

#include <ctime>
#include <string>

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
};

// What changed, as the screens show it: texts at their full width (the
// technician's name and number as typed), numbers in their screen form
// without its blanks.
struct Change {
  ChangeKind kind = ChangeKind::itemEntered;
  // The item's part number and bin, as they were before a change of either;
  // empty for the technician's details and the order.
  std::string partNumber{};
  std::string bin{};
  std::string oldValue{};  // empty where there is none (an item entered or
  std::string newValue{};  // deleted, the order)
  std::time_t time = 0;    // when it was made; keepChange sets it
};

// Keeps change: the file that keeps the run's work is brought up to date
// (durable when this returns). When that fails the run goes on, and the
// screen says on a line of its own that the work could not be kept.
void keepChange(Change change);

// For tests, fuzzing and benchmarks only.

// How many changes keepChange has been given in this process, and the last
// of them, time included.
int changesKept();
const Change& lastKeptChange();
