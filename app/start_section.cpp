#include "app/start_section.h"

#include <string>

#include "app/failure_report.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/console.h"
#include "terminal/run_ending.h"

Screen startSection() {
  clearScreen();
  if (program.modeFlag == "true") return Screen::welcomeScreen;
  if (program.modeFlag == "save") {
    try {
      saveDataFile();
    } catch (const RunFailure& failure) {
      // Nothing of the run is lost: the table stays as it is, beside the data
      // file too where that can be written, and the technician can mend the
      // cause and quit again.
      std::string keptIn = saveRescueFile() ? rescueFileName() : "";
      showSaveFailure(failure.message, keptIn);
      return Screen::mainMenu;
    }
    return Screen::runEnded;
  }
  if (!loadDataFile()) return Screen::firstRunSetup;
  return Screen::welcomeScreen;
}
