#include "app/failure_report.h"

#include <string>

#include "terminal/console.h"
#include "terminal/screen_model.h"

namespace {

// The lines of a report above its invitation.
struct Report {
  std::string_view message;
  std::string_view reason;  // on the line after the message; empty for none
  std::string_view note;    // on the line before the invitation; empty for none
};

// The message on a line of its own, the reason on the next one when there is
// one, an empty line, the note when there is one, and the invitation, with the
// cursor left after it while the key is awaited.
void showMessageAndWait(const Report& report, std::string_view invitation) {
  printText("");  // to the start of the next line
  printText(report.message);
  // Cut to one line of the screen, so that the report keeps its shape.
  if (!report.reason.empty()) printText(report.reason.substr(0, screenColumns));
  printText("");
  if (!report.note.empty()) printText(report.note);
  printText(invitation, Ending::joined);
  discardKeysAndWait();
}

}  // namespace

void showFailureReport(std::string_view message, std::string_view reason) {
  showMessageAndWait({message, reason, {}}, "Hit any key to return to system");
  printText("");
}

void showBreakEnding() {
  printText("");  // "*Break*" ends the line of the entry
  printText("Hit any key to return to system", Ending::joined);
  discardKeysAndWait();
  printText("");
}

void showPrinterFailure(std::string_view message, std::string_view reason) {
  showMessageAndWait({message, reason, {}}, "Hit any key to return to main menu");
}

void showSaveFailure(std::string_view message, std::string_view keptIn) {
  std::string note;
  if (!keptIn.empty()) note = "Your work is kept in " + std::string(keptIn);
  showMessageAndWait({message, {}, note}, "Hit any key to return to main menu");
}
