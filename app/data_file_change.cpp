/*
 * Wraps a command that rewrites the data file in checks of a fixed order: the lock, a waiting
 * rescue file, the load, and only then the change itself. The other functions turn an unreadable
 * sheet, its problems or a failed history record into text for the answer. recordInHistory gives
 * back a line rather than a failed answer, since by then the change is already saved.
 */
#include "app/data_file_change.h"

#include <string>
#include <string_view>

#include "app/diagnostic.h"
#include "app/run.h"
#include "store/csv.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/history.h"
#include "store/rescue_file.h"
#include "terminal/shown_text.h"

namespace {

// Holds the data file's lock for as long as it lives.
struct HeldLock {
  ~HeldLock() { unlockDataFile(); }
};

}  // namespace

CommandAnswer changeDataFile(std::string_view command, const std::function<CommandAnswer()>& change) {
  CommandAnswer answer = runCommand([&] {
    // Made before the lock is asked for, so that every way out, an exception included, unlocks.
    // Its destructor also runs when the lock was refused, so unlockDataFile has to bear that call.
    HeldLock held;
    if (lockDataFile(dataFileName()) == LockOutcome::inUse) {
      return failedAnswer(dataFileName(), "another run of binwise is using this data file; quit it first");
    }
    // Not under an interrupted run's work, which the next start offers back.
    if (rescueFileWaits()) {
      return failedAnswer(rescueFileName(),
                          "the work of an interrupted run waits here; start binwise, which offers "
                          "it back, then " +
                              std::string(command));
    }
    if (!loadDataFile()) {
      return failedAnswer(dataFileName(),
                          "no data file yet; start binwise once first, which asks for the "
                          "technician's name and number");
    }
    return change();
  });
  // A change without the lock says so before anything else.
  std::string notices;
  // Asked for after runCommand has returned, so that the notices also precede a refusal or the
  // message made from an exception.
  for (const std::string& notice : unlockedDirectoryNotices()) notices += notice + "\n";
  answer.err.insert(0, notices);
  return answer;
}

std::optional<CommandAnswer> readSheet(const std::string& file, std::string& text) {
  const int error = readCsvFile(file, text);
  if (error == 0) return std::nullopt;
  // The name is put into the message because diagnosticLine leaves out an empty file; an empty
  // name thus still shows, as "binwise: : " before the reason.
  return failedAnswer("", shownText(file) + ": " + csvFileErrorMessage(error));
}

CommandAnswer refusedSheet(const std::vector<std::string>& problems) {
  CommandAnswer refused{.status = exitFailure};
  for (const std::string& problem : problems) refused.err += diagnosticLine("", problem) + "\n";
  return refused;
}

std::string recordInHistory(const std::vector<Change>& changes, std::string_view what) {
  const std::string problem = recordSavedChanges(changes);
  if (problem.empty()) return "";
  return diagnosticLine(historyFileName(), problem + "; " + std::string(what) + " is missing from it") + "\n";
}
