#include "app/failure_report.h"

#include <string>

#include "terminal/console.h"

namespace {

// The message on a line of its own, an empty line, the note when there is
// one, and the invitation, with the cursor left after it while the key is
// awaited.
void showMessageAndWait(std::string_view message, std::string_view invitation, std::string_view note = {}) {
  printText("");  // to the start of the next line
  printText(message);
  printText("");
  if (!note.empty()) printText(note);
  printText(invitation, Ending::joined);
  discardKeysAndWait();
}

}  // namespace

void showFailureReport(std::string_view message) {
  showMessageAndWait(message, "Hit any key to return to system");
  printText("");
}

void showBreakEnding() {
  printText("");  // "*Break*" ends the line of the entry
  printText("Hit any key to return to system", Ending::joined);
  discardKeysAndWait();
  printText("");
}

void showPrinterFailure(std::string_view message) { showMessageAndWait(message, "Hit any key to return to main menu"); }

void showSaveFailure(std::string_view message, std::string_view keptIn) {
  std::string note;
  if (!keptIn.empty()) note = "Your work is kept in " + std::string(keptIn);
  showMessageAndWait(message, "Hit any key to return to main menu", note);
}
