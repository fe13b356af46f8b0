#include "app/export_command.h"

#include <new>

#include "app/run.h"
#include "reports/inventory_export.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/run_ending.h"

CommandLineAnswer exportInventory() {
  CommandLineAnswer answer;
  answer.command = Command::answer;
  answer.status = exitFailure;
  resetProgramState();
  try {
    if (!loadDataFile()) {
      answer.err = "binwise: " + dataFileName() + ": no data file in this directory\n";
      return answer;
    }
    answer.out = inventoryCsv();
  } catch (const RunFailure& failure) {
    answer.err = "binwise: " + (failure.file.empty() ? "" : shownArgument(failure.file) + ": ") + failure.message + "\n";
    return answer;
  } catch (const std::bad_alloc&) {
    answer.err = "binwise: Out of memory\n";
    return answer;
  }
  answer.status = 0;
  return answer;
}
