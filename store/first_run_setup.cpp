/*
 * Shows the first-run notice, asks for name and number in turn, stores each answer in program and
 * reports it through keepChange, then returns the screen to go to next.
 */
#include "store/first_run_setup.h"

#include "store/change.h"
#include "store/inventory_table.h"
#include "terminal/console.h"

Screen firstRunSetup() {
  clearScreen();
  printText("  Binwise has detected that this is the first time you have opened");
  printText("  the data base. Your name and technician/employee number are used on all");
  printText("  printed reports. Please enter your name below as you want it to appear");
  printText("  on reports you will print. You can change it later in the update section");
  // Kept at any length for this run; the header line cuts them at the save.
  program.techName = askText("  your name please");
  // Handed over before the number is asked, so each answer is a change of its own.
  keepChange({.kind = ChangeKind::technicianName, .newValue = program.techName});
  program.techNumber = askText("  your tech number");
  keepChange({.kind = ChangeKind::technicianNumber, .newValue = program.techNumber});
  program.modeFlag = "true";
  return Screen::startSection;
}
