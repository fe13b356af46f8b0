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

// text without its trailing blanks, in double quotes.
std::string quoted(std::string_view text) {
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  return "\"" + std::string(text) + "\"";
}

}  // namespace

std::string itemValues(const InventoryRecord& item) {
  return "have " + fileNumberText(item.have) + ", want " + fileNumberText(item.want) + ", price " +
         quoted(item.price.view()) + ", description " + quoted(item.description.view());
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
