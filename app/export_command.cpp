#include "app/export_command.h"

#include "reports/inventory_export.h"
#include "store/data_file.h"

CommandAnswer exportInventory() {
  return runCommand([] {
    if (!loadDataFile()) return failedAnswer(dataFileName(), "no data file in this directory");
    return CommandAnswer{.out = inventoryCsv(), .outIsData = true};
  });
}
