#include "app/start_section.h"

#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/console.h"

// Clears the screen, then by modeFlag: "true" greets the technician after the
// first-run set-up, "save" writes the data file and ends the run, anything
// else loads the data file (or sets up a first run when it cannot be opened).
Screen startSection() {
  clearScreen();
  if (program.modeFlag == "true") return Screen::welcomeScreen;
  if (program.modeFlag == "save") {
    saveDataFile();
    return Screen::endOfRun;
  }
  if (!loadDataFile()) return Screen::firstRunSetup;
  return Screen::welcomeScreen;
}
