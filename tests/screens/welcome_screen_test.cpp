/*
 * Plays scripted keys to welcomeScreen() and checks its text, then follows the key that ends its
 * pause into mainMenu(). The two calls share input: a character typed at the pause is held and
 * becomes the start of the menu's entry. The tests that use both therefore call them in that
 * order, and what they find at the menu's prompt in row 17 depends on the key given to the welcome
 * screen.
 */
#include "screens/welcome_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/main_menu.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

using WelcomeScreenTest = AtRunStart;

TEST_F(WelcomeScreenTest, ShowsEveryLineAndHandsOnToTheMenu) {
  program.techName = "A TECHNICIAN   ";
  program.techNumber = "17  ";
  program.itemCount = 12;
  // One key without Enter is enough to end the pause.
  terminal.press("x");

  EXPECT_EQ(welcomeScreen(), Screen::mainMenu);

  EXPECT_EQ(terminal.screenText(),
            "          Dedicated inventory program for service parts\n"
            "\n"
            "                              by\n"
            "                         the Binwise project\n"
            "                 (c) 2026 the Binwise project, all rights reserved\n"
            "                            ver 2.0\n"
            "\n"
            "      Welcome to BINWISE this is a data file type program that is\n"
            " especially usefull for keeping track of copier parts from the\n"
            " standpoint of the technician but will work for any parts inventory\n"
            " where part numbers don't exceed 15 characters and 600 part numbers.\n"
            " Printed lists are sorted acording to part number.\n"
            " To respond to some questions & menu prompts type character then\n"
            " ENTER.\n"
            "\n"
            " DO NOT USE THIS PROGRAM UNTILL YOU HAVE READ THE LEGAL STUFF IN THE\n"
            " about SECTION\n"
            " This is a parts inventory for A TECHNICIAN\n"
            " Technician number 17\n"
            " there is  12  items at this time\n"
            "\n"
            "                           push a key\n");
  // The pause took the key, after the last line had ended.
  EXPECT_TRUE(terminal.script.empty());
  // The text fills 22 rows and the last one is ended too, so the cursor is at the start of row 23.
  EXPECT_EQ(terminal.shown.row, 23);
  EXPECT_EQ(terminal.shown.column, 1);
}

TEST_F(WelcomeScreenTest, NameTooLongForTheLineStartsOnItsOwnLine) {
  terminal.press("xx");
  // The words before the name take 31 columns: 49 letters end at column 80, but 50 would need 81,
  // so the name moves to row 19 and pushes the technician number down to row 20.
  program.techName = std::string(49, 'N');
  welcomeScreen();
  EXPECT_EQ(terminal.lineText(18), " This is a parts inventory for " + std::string(49, 'N'));
  EXPECT_EQ(terminal.lineText(19), " Technician number");

  program.techName = std::string(50, 'N');
  welcomeScreen();
  EXPECT_EQ(terminal.lineText(18), " This is a parts inventory for");
  EXPECT_EQ(terminal.lineText(19), std::string(50, 'N'));
  EXPECT_EQ(terminal.lineText(20), " Technician number");
}

// The key that ends the pause is the first key of the menu's entry.
TEST_F(WelcomeScreenTest, CharacterKeyAtThePauseWaitsInTheMenuEntry) {
  terminal.press("2");
  welcomeScreen();
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());  // waiting for more typing
  EXPECT_EQ(terminal.lineText(1), " MAIN MENU for inventory control program");
  EXPECT_EQ(terminal.lineText(17), "             enter number? 2");

  // The 2 ends the pause and Enter completes the entry. The 2 from the cut-off menu above must be
  // gone: with it the entry would be 22, which is no choice.
  terminal.press("2\r");
  welcomeScreen();
  EXPECT_EQ(mainMenu(), Screen::enterDeleteSection);
}

TEST_F(WelcomeScreenTest, EnterAtThePauseIsAnEmptyChoiceThatRedrawsTheMenu) {
  terminal.press("\r");
  welcomeScreen();
  EXPECT_EQ(mainMenu(), Screen::mainMenu);  // taken at once, no key waited for
  // The call before used up the Enter, so this one finds nothing held and waits at an empty
  // prompt.
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());
  EXPECT_EQ(terminal.lineText(17), "             enter number?");
}

TEST_F(WelcomeScreenTest, ShiftAloneAtThePauseLeavesTheEntryEmpty) {
  // A key without a character ends the pause but leaves nothing for the menu, not even the empty
  // choice that Enter gives.
  terminal.press(plainKey(KeyKind::noCharacter));
  welcomeScreen();
  EXPECT_RUNS_OUT_OF_KEYS(mainMenu());
  EXPECT_EQ(terminal.lineText(1), " MAIN MENU for inventory control program");
  EXPECT_EQ(terminal.lineText(17), "             enter number?");
}

}  // namespace
