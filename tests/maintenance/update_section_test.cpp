/*
 * Drives the update section with queued keys and checks what it stores in the table and shows on
 * the screen. A test lists its items, queues the answers with terminal.press, each ended by "\r",
 * and then calls updateSection. If the keys lead to an exit, the call returns Screen::mainMenu,
 * and an empty terminal.script shows that no key was left unread. If they stop earlier,
 * EXPECT_RUNS_OUT_OF_KEYS catches the section at its next question, with the screen as it stood
 * there. Items take slots from 1, so loops over cases reset the program before they list items
 * again.
 */
#include "maintenance/update_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/enter_delete_section.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

using Strings = std::vector<std::string>;

const char* const menuPrompt = " enter number ??";

using UpdateSectionTest = InWorkDirectory;

TEST_F(UpdateSectionTest, MenuShowsItsChoicesWithTwoQuestionMarks) {
  // No key is queued, so the section stops at its very first question.
  EXPECT_RUNS_OUT_OF_KEYS(updateSection());
  EXPECT_EQ(terminal.screenText(),
            "\n"
            "\n"
            " This is a routine for rapidly updating changing quantities\n"
            " of parts in stock. You can change other attributes for your parts\n"
            " such as BIN WANT PRICE DESCRIPTION, or your NAME and NUMBER\n"
            " by choosing from the list below.\n"
            " change part quantities...................................1\n"
            " change BIN, WANT, PRICE, DESCRIPTION,....................2\n"
            " change YOUR NAME AND TECH NUMBER.........................3\n"
            " change THE PART NUMBER...................................4\n"
            " quit.....................................................5\n"
            " enter number ??\n");
  // The text on the screen ends in a blank that screenText() does not show, so the row itself is
  // read, for all 61 characters of the line.
  EXPECT_EQ(screenLine(terminal.shown, 5).substr(0, 61),
            " such as BIN WANT PRICE DESCRIPTION, or your NAME and NUMBER ");
}

TEST_F(UpdateSectionTest, EveryOtherMenuAnswerLeaves) {
  // Just Enter counts as 0. The answer 2.5 is neither cut to 2 nor rounded to 3, so a fraction
  // leaves like any other number outside the choices.
  for (const char* typed : {"5", "", "0", "6", "2.5", "-1"}) {
    SCOPED_TRACE(typed);
    terminal.press(std::string(typed) + "\r");
    EXPECT_EQ(updateSection(), Screen::mainMenu);
    EXPECT_TRUE(terminal.script.empty());
  }
}

TEST_F(UpdateSectionTest, QuantityLoopStoresEachNewQuantityOnHand) {
  listItem("A1", "B1", 1, 5);
  listItem("B2", "B2", 1, 5);
  listItem("C3", "B3", 1, 5);
  // The menu is answered once. The loop then asks for a part number and its quantity again and
  // again without going back to the menu, which is why the pairs follow each other directly.
  terminal.press("1\r");
  terminal.press("A1\r25\r");
  terminal.press("B2\r0\r");
  terminal.press("C3\r-3\r");
  terminal.press("\r5\r");  // empty part number: the menu, then quit

  EXPECT_EQ(updateSection(), Screen::mainMenu);

  EXPECT_EQ(program.table[1].have, 25.0f);
  // A typed 0 is a quantity like any other, and a negative one is stored as it is; neither ends
  // the loop.
  EXPECT_EQ(program.table[2].have, 0.0f);
  EXPECT_EQ(program.table[3].have, -3.0f);
  EXPECT_EQ(program.table[1].want, 5.0f);
  EXPECT_TRUE(terminal.script.empty());
}

TEST_F(UpdateSectionTest, QuantityPassShowsTheFoundItemOnACleanScreen) {
  listItem("A1", "B1", 12, 10, "3.50", "relay");
  // A1 is asked for twice. The second pass must show the 7 stored by the first instead of the 12
  // it was listed with, and no trace of the menu or of the first pass.
  terminal.press("1\rA1\r7\rA1\r");

  EXPECT_RUNS_OUT_OF_KEYS(updateSection());  // cut off at the second new quantity

  EXPECT_EQ(terminal.screenText(),
            "\n"
            "just push enter to quit\n"
            "enter part number    ? A1\n"
            "A1\n"
            "PART#          BIN# HAVE WANT PRICE          DESCRIPTION\n"
            "A1             B1      7    10   3.50" +
                std::string(11, ' ') +
                "relay\n"
                "\n"
                "new quantity?\n");
}

TEST_F(UpdateSectionTest, QuantityRecordLineMovesTheDescriptionPastEightColumnsOfNumbers) {
  struct Case {
    float have, want;
    Strings lines;  // screen lines 6 to 8
  };
  const Case cases[] = {
      {12,
       10,
       {"A1             B1      12    10   3.50" + std::string(11, ' ') + std::string(31, 'r'), "", "new quantity?"}},
      {100, 10, {"A1             B1      100    10   3.50", std::string(31, 'r'), ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.have);
    // Without the reset, the second A1 would stand behind the first, and the search would show the
    // old quantities again.
    resetProgramState();
    listItem("A1", "B1", c.have, c.want, "3.50", std::string(31, 'r'));
    terminal.press("1\rA1\r");
    EXPECT_RUNS_OUT_OF_KEYS(updateSection());
    EXPECT_EQ((Strings{terminal.lineText(6), terminal.lineText(7), terminal.lineText(8)}), c.lines);
  }
}

TEST_F(UpdateSectionTest, OnlyASmallYLeavesAfterAFailedSearch) {
  struct Case {
    const char* answer;
    bool leaves;
  };
  // Blanks around the letter do not matter, not even one kept by quotes, but a capital or a longer
  // word is not a yes. Every other answer, an empty one included, goes back to the section's menu
  // and not to the part number question.
  const Case cases[] = {
      {"y", true}, {"  y  ", true}, {"Y", false}, {"n", false}, {"", false}, {"yes", false}, {"\"y \"", true},
  };
  listItem("A1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    terminal.press(std::string("1\rNOPE\r") + c.answer + "\r");
    if (c.leaves) {
      EXPECT_EQ(updateSection(), Screen::mainMenu);
      // Searching backwards from position 0 can only match at the start of the line, so this is a
      // test for a prefix; the typed answer follows it.
      EXPECT_EQ(terminal.lineText(5).rfind("couldn't find it, want to quit y or n? ", 0), 0u);
      continue;
    }
    EXPECT_RUNS_OUT_OF_KEYS(updateSection());  // cut off at the section menu
    EXPECT_EQ(terminal.lineText(12), menuPrompt);
  }
}

TEST_F(UpdateSectionTest, EverySearchOfAnEmptyTableEndsInTheQuestion) {
  // The three choices that look up a part number. Choice 3 is absent because it asks for the
  // technician's details and searches nothing.
  const char* const starts[] = {"1\rA1\r", "2\rA1\r", "4\rA1\r"};
  for (const char* start : starts) {
    SCOPED_TRACE(start);
    terminal.press(std::string(start) + "y\r");
    EXPECT_EQ(updateSection(), Screen::mainMenu);
  }
  // An empty entry in the quantity loop is not a search.
  terminal.press("1\r\r5\r");
  EXPECT_EQ(updateSection(), Screen::mainMenu);
  EXPECT_TRUE(terminal.script.empty());
}

TEST_F(UpdateSectionTest, AttributeChoiceChangesOneFieldCutToItsWidth) {
  struct Case {
    std::string typed;  // attribute choice and value, after the part number
    std::string bin;
    float want;
    std::string description;
    std::string price;
  };
  const std::string longDescription = "a description much longer than thirty-one characters";
  // ABCDEF loses its last two letters to the four of a bin, and 1234567890 its last two digits to
  // the eight of a price. An empty answer blanks the bin; it does not keep the old one. The last
  // four choices, 5, 0, 7 and 1.5, name no attribute, so no value is asked for and the record
  // stays as it was.
  const Case cases[] = {
      {"1\rABCDEF\r", "ABCD", 4, "coil", "9.99"},
      {"1\r\r", "", 4, "coil", "9.99"},
      {"2\r2.5\r", "K1", 2.5, "coil", "9.99"},
      {"2\r-1E3\r", "K1", -1000, "coil", "9.99"},
      {"3\r" + longDescription + "\r", "K1", 4, longDescription, "9.99"},
      {"4\r1234567890\r", "K1", 4, "coil", "12345678"},
      {"5\r", "K1", 4, "coil", "9.99"},
      {"0\r", "K1", 4, "coil", "9.99"},
      {"7\r", "K1", 4, "coil", "9.99"},
      {"1.5\r", "K1", 4, "coil", "9.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    resetProgramState();
    // Takes slot 1, so that A1 is found in slot 2. The bin check on slot 1 below then shows that
    // the change went to the item found and not simply to the first.
    listItem("X0");
    listItem("A1", "K1", 3, 4, "9.99", "coil");
    terminal.press("2\rA1\r" + c.typed + "5\r");  // back at the menu, then quit

    EXPECT_EQ(updateSection(), Screen::mainMenu);

    const InventoryRecord& record = program.table[2];
    EXPECT_EQ(record.bin.str(), padded(c.bin, 4));
    EXPECT_EQ(record.want, c.want);
    EXPECT_EQ(record.description.str(), padded(c.description, 31));
    EXPECT_EQ(record.price.str(), padded(c.price, 8));
    EXPECT_EQ(record.partNumber.str(), padded("A1", 15));
    EXPECT_EQ(record.have, 3.0f);
    EXPECT_EQ(program.table[1].bin.str(), "B1  ");
    EXPECT_TRUE(terminal.script.empty());
  }
}

TEST_F(UpdateSectionTest, AttributeChoiceAsksBelowTheMenu) {
  listItem("A1");
  terminal.press("2\rA1\r1\r");
  EXPECT_RUNS_OUT_OF_KEYS(updateSection());  // cut off at the new bin
  EXPECT_EQ(terminal.lineText(11), " quit.....................................................5");
  EXPECT_EQ(terminal.lineText(13), "what part number will have an attribute changed ? A1");
  EXPECT_EQ(terminal.lineText(14), "");
  EXPECT_EQ(terminal.lineText(15), "bin = 1 want = 2 description = 3 price = 4 quit = 5");
  EXPECT_EQ(terminal.lineText(16), "enter number? 1");
  EXPECT_EQ(terminal.lineText(17), "bin ?");
}

TEST_F(UpdateSectionTest, TechnicianDetailsAreKeptWholeAndEnterAtThePauseLeaves) {
  // The name is longer than the 15 characters of a part number and is still not cut. The quotes
  // keep the blank at the end of the tech number, which would otherwise be lost.
  terminal.press("3\rALEXANDRA Q. PUBLIC-SMITH\r\"007 \"\r");
  terminal.press("\r");  // ends the pause; the queued Enter answers the menu with 0

  EXPECT_EQ(updateSection(), Screen::mainMenu);

  EXPECT_EQ(program.techName, "ALEXANDRA Q. PUBLIC-SMITH");
  EXPECT_EQ(program.techNumber, "007 ");
  EXPECT_TRUE(terminal.script.empty());

  // The same answers without the last Enter, so that the section stops at the pause and the screen
  // can be read.
  terminal.press("3\rALEXANDRA Q. PUBLIC-SMITH\r\"007 \"\r");
  EXPECT_RUNS_OUT_OF_KEYS(updateSection());  // cut off in the pause
  EXPECT_EQ(terminal.lineText(13), "type your name now ? ALEXANDRA Q. PUBLIC-SMITH");
  EXPECT_EQ(terminal.lineText(14), "ALEXANDRA Q. PUBLIC-SMITH");
  EXPECT_EQ(terminal.lineText(15), "and your tech number? \"007 \"");
  EXPECT_EQ(terminal.lineText(16), "007");
  EXPECT_EQ(terminal.lineText(17), "push a key");
}

TEST_F(UpdateSectionTest, OnlyTheSmallLetterNAsksForThePartNumberAgain) {
  struct Case {
    const char* confirmation;
    bool stored;
  };
  // Anything but a small n confirms, even N, "no" and just Enter, so the new number is stored
  // unless that one letter is typed.
  const Case cases[] = {{"n", false}, {"N", true}, {"no", true}, {"", true}, {"y", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirmation);
    resetProgramState();
    listItem("A1");
    terminal.press(std::string("4\rA1\rZ9\r") + c.confirmation + "\r");
    if (c.stored) {
      terminal.press("5\r");
      EXPECT_EQ(updateSection(), Screen::mainMenu);
      EXPECT_EQ(listedPartNumbers(), (Strings{"Z9"}));
      continue;
    }
    EXPECT_RUNS_OUT_OF_KEYS(updateSection());  // cut off at the current part number
    // The new number is written only after the confirmation. After n the screen is cleared and the
    // questions start over from the current part number, not from the new one.
    EXPECT_EQ(listedPartNumbers(), (Strings{"A1"}));
    EXPECT_EQ(terminal.screenText(), "\n\n what is current part number to be changed ?\n");
  }
}

TEST_F(UpdateSectionTest, PartNumberChangeIsCutAndMayBeBlank) {
  listItem("A1");
  listItem("B2");
  // Of these 18 characters the 15 that fit are kept, so the number ends in "-L".
  terminal.press("4\rA1\rNEWPARTNUMBER-LONG\ry\r");
  // An empty new number is not refused: the item stays in the list with a part number of 15
  // blanks.
  terminal.press("4\rB2\r\ry\r");
  terminal.press("4\rA1\r");  // the old number is gone
  // The n declines to quit after the failed search and brings back the menu, which the 5 then
  // leaves.
  terminal.press("n\r5\r");

  EXPECT_EQ(updateSection(), Screen::mainMenu);

  EXPECT_EQ(program.table[1].partNumber.str(), "NEWPARTNUMBER-L");
  EXPECT_EQ(program.table[2].partNumber.str(), padded("", 15));
  EXPECT_TRUE(terminal.script.empty());
}

TEST_F(UpdateSectionTest, ChangedPartNumberMayDuplicateAnotherAndTheNextSortPlacesBoth) {
  // The descriptions tell the items apart once two of them share the number A1.
  listItem("A1", "", 0, 0, "", "first A1");
  listItem("B2", "", 0, 0, "", "B2");
  listItem("C3", "", 0, 0, "", "renamed C3");
  terminal.press("4\rC3\rA1\ry\r5\r");
  EXPECT_EQ(updateSection(), Screen::mainMenu);
  EXPECT_EQ(listedPartNumbers(), (Strings{"A1", "B2", "A1"}));  // not reordered here

  // This answer leads the other section back to the main menu, with the table sorted by the time
  // it returns.
  terminal.press("3\r");
  EXPECT_EQ(enterDeleteSection(), Screen::mainMenu);

  Strings descriptions;
  for (int slot = 1; slot <= program.itemCount; ++slot) descriptions.push_back(program.table[slot].description.str());
  // Equal part numbers keep their order: "first A1" was in slot 1 and the renamed item in slot 3,
  // so they end up in slots 1 and 2, ahead of B2.
  EXPECT_EQ(descriptions, (Strings{padded("first A1", 31), padded("renamed C3", 31), padded("B2", 31)}));

  // A search takes the first of the two.
  terminal.press("1\rA1\r9\r\r5\r");
  EXPECT_EQ(updateSection(), Screen::mainMenu);
  EXPECT_EQ(program.table[1].have, 9.0f);
  EXPECT_EQ(program.table[2].have, 0.0f);
}

}  // namespace
