#include "app/start_section.h"

#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/console.h"

Screen startSection() {
  clearScreen();
  if (program.modeFlag == "true") return Screen::welcomeScreen;
  if (program.modeFlag == "save") {
    saveDataFile();
    return Screen::runEnded;
  }
  if (!loadDataFile()) return Screen::firstRunSetup;
  return Screen::welcomeScreen;
}
