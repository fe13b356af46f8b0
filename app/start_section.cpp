#include "app/start_section.h"

#include <string>

#include "app/failure_report.h"
#include "store/data_file.h"
#include "store/history.h"
#include "store/inventory_table.h"
#include "store/rescue_file.h"
#include "terminal/console.h"
#include "terminal/run_ending.h"

Screen startSection() {
  clearScreen();
  if (program.modeFlag == "true") return Screen::welcomeScreen;
  if (program.modeFlag == "save") {
    try {
      saveDataFile();
    } catch (const RunFailure& failure) {
      // Nothing of the run is lost: the table stays as it is, in the rescue
      // file too where that can be written, and the technician can mend the
      // cause and quit again.
      const std::string kept = rescueFileForFailedSave();
      // Brought up to date just now, it may hold changes the history waits for.
      if (kept == rescueFileName()) writeUnsavedChanges();
      showSaveFailure(failure.message, kept);
      return Screen::mainMenu;
    }
    // The history says so before the rescue file goes, so that a run cut
    // off in between leaves that file for the next start to settle.
    recordSave();
    // The data file holds the work now; the rescue file would only offer
    // an older list back.
    removeRescueFileOfThisRun();
    return Screen::runEnded;
  }
  if (!loadDataFile()) return Screen::firstRunSetup;
  return Screen::welcomeScreen;
}
