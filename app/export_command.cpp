#include "app/export_command.h"

#include <new>

#include "reports/inventory_export.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/run_ending.h"

CommandLineAnswer exportInventory() {
  resetProgramState();
  try {
    if (!loadDataFile()) return failedAnswer(dataFileName(), "no data file in this directory");
    CommandLineAnswer answer;
    answer.command = Command::answer;
    answer.out = inventoryCsv();
    return answer;
  } catch (const RunFailure& failure) {
    return failedAnswer(failure.file, failure.message);
  } catch (const std::bad_alloc&) {
    return failedAnswer("", "Out of memory");
  }
}
