#include "store/change.h"

#include "store/file_system.h"
#include "store/rescue_file.h"
#include "terminal/console.h"

namespace {

int kept = 0;
Change lastKept;

}  // namespace

void keepChange(Change change) {
  change.time = std::time(nullptr);
  ++kept;
  lastKept = change;
  const RescueUpdate update = updateRescueFile();
  if (update.error != 0) {
    printNotice("Your work could not be kept in " + update.name + ": " + fileErrorMessage(update.error));
  }
}

int changesKept() { return kept; }

const Change& lastKeptChange() { return lastKept; }
