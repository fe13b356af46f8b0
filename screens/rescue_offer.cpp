#include "screens/rescue_offer.h"

#include <cstdio>
#include <string>

#include "store/data_file.h"
#include "store/file_system.h"
#include "store/history.h"
#include "store/local_time.h"
#include "store/rescue_file.h"
#include "terminal/console.h"

namespace {

// A time as the screen shows it: 2026-12-25 10:41.
std::string shownTime(std::time_t time) { return localTimeText(time, "%Y-%m-%d %H:%M"); }

// "1 item", "12 items", right-aligned for a column of counts.
std::string shownItems(int items) {
  char text[32];
  std::snprintf(text, sizeof text, "%4d %s", items, items == 1 ? "item " : "items");
  return text;
}

// name padded to the width of a column of file names.
std::string nameColumn(const std::string& name, std::size_t width) {
  std::string column = "      " + name;
  column.resize(6 + width + 3, ' ');
  return column;
}

// The screen that asks what becomes of the earlier run's work.
void showOffer(const RescueLook& look) {
  const std::string rescue = rescueFileName();
  const std::string dataFile = dataFileName();
  const std::size_t width = rescue.size();
  clearScreen();
  printText("");
  printText("  An earlier run of binwise ended before its work was saved. Its work is");
  printText("  kept in " + rescue + ":");
  printText("");
  printText(nameColumn(rescue, width) + shownItems(look.items) + "   last changed " + shownTime(look.changed));
  if (!look.dataFileExists) {
    printText(nameColumn(dataFile, width) + "there is no data file yet");
  } else if (!look.dataFileProblem.empty()) {
    printText(nameColumn(dataFile, width) + "cannot be read: " + look.dataFileProblem);
  } else {
    printText(nameColumn(dataFile, width) + shownItems(look.dataFileItems) + "   saved        " +
              shownTime(look.dataFileSaved));
  }
  printText("");
  printText(look.dataFileExists ? "  y  go on with that work; " + dataFile + " stays as it is until you quit with 6"
                                : "  y  go on with that work; quitting with 6 writes it to " + dataFile);
  printText(look.dataFileExists ? "  n  keep that work aside in a file of its own and go on with " + dataFile
                                : "  n  keep that work aside in a file of its own and start a new list");
  printText("");
}

// Keeps the rescue file aside; says so on the screen when that fails,
// until a key is pressed.
void keepAside(const std::string& why = "") {
  std::string keptAs;
  const int error = keepRescueFileAside(keptAs);
  // Renamed first: cut off before the mark, the lines stay open and the run
  // that writes after them closes them as not known to be saved. Left
  // where it is, the file is offered again, and its lines with it.
  std::string historyProblem;
  if (error == 0) historyProblem = recordKeptAside(keptAs);
  if (!why.empty()) {
    clearScreen();
    printText("");
    printText("  " + rescueFileName() + " is there from an earlier run, but it cannot be read as a");
    printText("  data file: " + why);
    if (error == 0) printText("  It is kept aside as " + keptAs + "; nothing is deleted.");
  }
  if (error != 0) {
    printText("  " + rescueFileName() + " could not be kept aside: " + fileErrorMessage(error));
    printText("  It stays as it is; the work of this run goes to a file of its own.");
  }
  if (!historyProblem.empty()) printNotice(historyNotice(historyProblem));
  if (!why.empty() || error != 0) {
    printText("");
    printText("  Hit any key to go on", Ending::joined);
    discardKeysAndWait();
  }
}

}  // namespace

Screen rescueOffer() {
  const RescueLook look = lookAtRescueFile();
  switch (look.found) {
    case RescueFound::none:
      return Screen::startSection;
    case RescueFound::sameAsDataFile:
      // Marked first: cut off in between, the start finds the file again.
      if (const std::string problem = recordFoundSaved(); !problem.empty()) printNotice(historyNotice(problem));
      removeRescueFile();
      return Screen::startSection;
    case RescueFound::unreadable:
      keepAside(look.problem);
      return Screen::startSection;
    case RescueFound::differs:
      break;
  }
  for (;;) {
    showOffer(look);
    const std::string answer = askText("  Go on with the work of the earlier run, y or n");
    if (answer == "y") {
      takeUpRescueFile();
      recordTakenUp();
      return Screen::welcomeScreen;
    }
    if (answer == "n") {
      keepAside();
      return Screen::startSection;
    }
  }
}
