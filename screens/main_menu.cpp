/*
 * Draws the main menu from the shared program state and turns the number typed into the next
 * screen. The technician and both counts are read afresh at each drawing, so changes made in
 * another section show on return. It handles one entry per call and leaves by returning a screen,
 * itself included.
 */
#include "screens/main_menu.h"

#include "store/inventory_table.h"
#include "terminal/console.h"

Screen mainMenu() {
  clearScreen();
  printText(" MAIN MENU for inventory control program");
  printText(" This is private information for ", Ending::joined);
  printText(program.techName, Ending::joined);
  printText(" Number ", Ending::joined);
  printText(program.techNumber);
  printText("");
  printText(" Would you like to...");
  printText("");
  printText("");
  printText(" Display or print a stock report.................................1");
  printText(" Enter or delete items from stock................................2");
  printText(" Update quantities or levels.....................................3");
  printText(" Print a RESTOCKING report.......................................4");
  printText(" About Binwise...................................................5");
  printText(" QUIT NOW........................................................6");
  printText("");
  printText(" previous inventory count was ", Ending::joined);
  printInteger(program.previousCount);
  printText(" now have ", Ending::joined);
  printInteger(program.itemCount, Ending::joined);
  printText(" items on hand");
  printText("");

  // From here on, entering the start section again means saving and quitting.
  program.modeFlag = "save";
  // Read as a float, so an entry such as 2.5 stays 2.5, matches none of the choices below and is
  // not cut down to 2.
  float choice = askNumber("             enter number");

  // Exact comparisons: a choice is only one of the whole numbers 1 to 6.
  if (choice == 1.0f) return Screen::stockReportSection;
  if (choice == 2.0f) return Screen::enterDeleteSection;
  if (choice == 3.0f) return Screen::updateSection;
  if (choice == 4.0f) return Screen::restockingSection;
  if (choice == 5.0f) return Screen::aboutPages;
  // Quitting goes through the start section, which is why modeFlag has to be set before this
  // return.
  if (choice == 6.0f) return Screen::startSection;
  // Not a loop: returning this same screen gets the menu cleared and drawn again, with the counts
  // as they then are.
  return Screen::mainMenu;
}
