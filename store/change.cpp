#include "store/change.h"

#include "store/data_file.h"
#include "store/file_system.h"
#include "store/history.h"
#include "store/inventory_table.h"
#include "store/rescue_file.h"
#include "terminal/console.h"
#include "terminal/number_format.h"

namespace {

int kept = 0;
Change lastKept;

// Appends text without its trailing blanks, in double quotes, to out.
// Piece by piece: GCC 12 takes "\"" + a string for an overlapping copy.
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  out += text.substr(0, text.find_last_not_of(' ') + 1);
  out += '"';
}

}  // namespace

std::string itemValues(const InventoryRecord& item) {
  std::string values = "have " + fileNumberText(item.have) + ", want " + fileNumberText(item.want) + ", price ";
  appendQuoted(values, item.price.view());
  values += ", description ";
  appendQuoted(values, item.description.view());
  return values;
}

void keepChange(Change change) {
  change.time = std::time(nullptr);
  ++kept;
  lastKept = change;
  const RescueUpdate update = updateRescueFile();
  recordChange(change);
  if (update.error != 0) {
    printNotice("Your work could not be kept in " + update.name + ": " + fileErrorMessage(update.error));
    return;
  }
  // Written once the work is where the next start offers it back, so that
  // the lines open in the history are always that file's.
  if (update.name != rescueFileName()) return;
  if (const std::string problem = writeUnsavedChanges(); !problem.empty()) printNotice(historyNotice(problem));
}

int changesKept() { return kept; }

const Change& lastKeptChange() { return lastKept; }
