/*
 * Greets the technician with a fixed text, followed by the name, number and item count held in the
 * shared program state, and hands on to the main menu after a key. It loads nothing itself, so the
 * table and the technician's details have to be in place before it runs; the rescue offer, for
 * one, takes up the earlier work first.
 */
#include "screens/welcome_screen.h"

#include "store/inventory_table.h"
#include "terminal/console.h"

Screen welcomeScreen() {
  clearScreen();
  printText("          Dedicated inventory program for service parts");
  printText("");
  printText("                              by");
  printText("                         the Binwise project");
  printText("                 (c) 2026 the Binwise project, all rights reserved");
  printText("                            ver 2.0");
  printText("");
  printText("      Welcome to BINWISE this is a data file type program that is");
  printText(" especially usefull for keeping track of copier parts from the");
  printText(" standpoint of the technician but will work for any parts inventory");
  printText(" where part numbers don't exceed 15 characters and 600 part numbers.");
  printText(" Printed lists are sorted acording to part number. ");
  printText(" To respond to some questions & menu prompts type character then");
  printText(" ENTER.");
  printText("");
  printText(" DO NOT USE THIS PROGRAM UNTILL YOU HAVE READ THE LEGAL STUFF IN THE");
  printText(" about SECTION");
  printText(" This is a parts inventory for ", Ending::joined);
  printText(program.techName);
  printText(" Technician number ", Ending::joined);
  printText(program.techNumber);
  printText(" there is ", Ending::joined);
  printInteger(program.itemCount, Ending::joined);
  printText(" items at this time");
  printText("");
  printText("                           push a key");
  // The menu clears the screen as it opens, so without this wait the greeting would vanish unread.
  pauseForKey();
  return Screen::mainMenu;
}
