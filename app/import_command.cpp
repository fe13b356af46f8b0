#include "app/import_command.h"

#include <ctime>
#include <string>

#include "app/diagnostic.h"
#include "maintenance/inventory_import.h"
#include "store/csv.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/history.h"
#include "store/inventory_table.h"
#include "store/rescue_file.h"
#include "terminal/shown_text.h"

namespace {

// Holds the data file's lock for as long as it lives.
struct HeldLock {
  ~HeldLock() { unlockDataFile(); }
};

// The import itself, from taking the lock to its answer.
CommandAnswer importUnderLock(const std::string& file) {
  const std::time_t started = std::time(nullptr);
  // Taken before the data file is read, as a run takes it, so that no run
  // can start on it until the import is written.
  HeldLock held;
  if (lockDataFile(dataFileName()) == LockOutcome::inUse) {
    return failedAnswer(dataFileName(), "another run of binwise is using this data file; quit it first");
  }
  // Not under an interrupted run's work, which the next start offers back.
  if (rescueFileWaits()) {
    return failedAnswer(rescueFileName(),
                        "the work of an interrupted run waits here; start binwise, which offers it back, then "
                        "import");
  }
  if (!loadDataFile()) {
    return failedAnswer(dataFileName(),
                        "no data file yet; start binwise once first, which asks for the "
                        "technician's name and number");
  }
  const std::string shownFile = shownText(file);
  std::string text;
  // The CSV file is named even when its name is empty.
  if (int error = readCsvFile(file, text)) return failedAnswer("", shownFile + ": " + csvFileErrorMessage(error));
  ImportCheck check = checkImport(text, shownFile);
  if (!check.problems.empty()) {
    CommandAnswer refused = failedAnswer("", check.problems[0]);
    for (std::size_t i = 1; i < check.problems.size(); ++i) {
      refused.err += diagnosticLine("", check.problems[i]) + "\n";
    }
    return refused;
  }
  replaceItems(check.items);
  const std::string items = program.itemCount == 1 ? "1 item" : std::to_string(program.itemCount) + " items";
  const std::string said = shownText(dataFileName()) + ": " + items + " from " + shownFile;
  // The backup is named after where a link to the data file leads, which
  // anyone who could plant the link chose. Both answers are made before the
  // save, so that nothing can fail once the data file is replaced.
  CommandAnswer replaced{.out = said + "; the file it replaced is " + shownText(backupFileName()) + "\n",
                         .changedDataFile = true};
  CommandAnswer unchanged{.out = said + ", the same as it held; nothing written\n"};
  if (!saveDataFile()) return unchanged;
  // Once the data file holds the items; a history that cannot be written
  // changes nothing of what was done.
  const Change imported{.kind = ChangeKind::itemsImported, .newValue = items + " from " + file, .time = started};
  if (const std::string problem = recordSavedChanges({imported}); !problem.empty()) {
    replaced.err += diagnosticLine(historyFileName(), problem + "; the import is missing from it") + "\n";
  }
  return replaced;
}

}  // namespace

CommandAnswer importInventory(const CommandRequest& request) {
  CommandAnswer answer = runCommand([&] { return importUnderLock(request.operands.front()); });
  // An import without the lock says so before anything else.
  std::string notices;
  for (const std::string& notice : unlockedDirectoryNotices()) notices += notice + "\n";
  answer.err.insert(0, notices);
  return answer;
}
