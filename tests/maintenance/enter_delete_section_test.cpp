/*
 * Runs the section for entering and deleting items on scripted keys, then checks the screen, the
 * table and where control goes next. A test queues keys with terminal.press and calls
 * enterDeleteSection(), which either returns Screen::mainMenu or runs out of keys; the second way
 * stops it at a chosen prompt, with the screen and table as they were at that moment. Items sit in
 * program.table from slot 1 up to program.itemCount. Table and screen last from one call to the
 * next within a test, so the loops over cases call resetProgramState() before listing their items.
 * The section sorts when its menu comes up, so where the keys end decides whether a new item is
 * still in the last slot.
 */
#include "maintenance/enter_delete_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/inventory_table.h"
#include "terminal/console.h"
#include "tests/support/fixtures.h"

namespace {

using Strings = std::vector<std::string>;

// The keys that answer the five prompts after a new part number.
std::string itemAnswers(const std::string& bin, const std::string& have, const std::string& want,
                        const std::string& price, const std::string& description) {
  return bin + "\r" + have + "\r" + want + "\r" + price + "\r" + description + "\r";
}

using EnterDeleteSectionTest = InWorkDirectory;

// The order is that of character codes. A1 comes before A10 because the blank that pads it sorts
// below 0, and a1 comes last because small letters sort after capitals.
TEST_F(EnterDeleteSectionTest, ItemsEnteredOutOfOrderAreSortedWhenTheMenuReturns) {
  terminal.press("1\r");
  terminal.press("B2\r" + itemAnswers("K7", "12", "4", "2.95", "fuse"));
  terminal.press("A1\r" + itemAnswers("K1", "1", "1", "1", "a"));
  terminal.press("A10\r" + itemAnswers("K2", "2", "2", "2", "b"));
  terminal.press("a1\r" + itemAnswers("K3", "3", "3", "3", "c"));
  terminal.press("\r");  // empty part number: back to the menu, which sorts

  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());

  EXPECT_EQ(listedPartNumbers(), (Strings{"A1", "A10", "B2", "a1"}));
  EXPECT_EQ(terminal.screenText(),
            "\n"
            " to enter NEW items......................1\n"
            " to delete items.........................2\n"
            " to quit.................................3\n"
            "\n"
            "there's now  4  items on hand\n"
            "\n"
            "enter number?\n");
  // The fuse was entered first and is in slot 3 after the sort. Its other fields are checked to
  // show that they moved along with the part number.
  const InventoryRecord& fuse = program.table[3];
  EXPECT_EQ(fuse.bin.str(), "K7  ");
  EXPECT_EQ(fuse.have, 12.0f);
  EXPECT_EQ(fuse.want, 4.0f);
  EXPECT_EQ(fuse.price.str(), "2.95    ");
  EXPECT_EQ(fuse.description.str(), padded("fuse", 31));
}

TEST_F(EnterDeleteSectionTest, NewItemIsStoredCutToItsFieldsAndShownOnTheNextPass) {
  // Z9 is there so that A1, entered after it, is out of order: finding A1 in slot 2 shows that no
  // sort has happened yet.
  listItem("Z9");
  terminal.press("1\r");
  terminal.press("A1\r" + itemAnswers("B7XYZ", "100", "10", "1.50 each", "washer flat"));

  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());  // cut off at the next part number

  ASSERT_EQ(program.itemCount, 2);
  const InventoryRecord& record = program.table[2];  // stays last until the menu sorts
  EXPECT_EQ(record.partNumber.str(), padded("A1", 15));
  EXPECT_EQ(record.bin.str(), "B7XY");
  EXPECT_EQ(record.price.str(), "1.50 eac");
  // The screen shows only the item just added, not Z9, and shows it as stored: the bin cut to 4
  // characters and the price to 8.
  EXPECT_EQ(terminal.screenText(),
            "\n"
            "\n"
            "PART#           BIN# HAVE WANT PRICE                DESCRIPTION\n"
            "\n"
            "A1             B7XY    100    10   1.50 eac      washer flat\n"
            "\n"
            "\n"
            "\n"
            "to escape press ENTER or type the part and enter it as you will\n"
            "EVERY TIME\n"
            "\n"
            "?\n");
}

TEST_F(EnterDeleteSectionTest, QuotedCommaAndOverlongDescriptionAreCutSilently) {
  // The quotes let the description hold commas and are not stored themselves. What is left is cut
  // after 31 characters, in the middle of "deg".
  terminal.press("1\rP1\r" + itemAnswers("B", "1", "1", "1", "\"cap, 10 uF, 50 V, radial, 105 deg C\""));
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());
  EXPECT_EQ(program.table[1].description.str(), "cap, 10 uF, 50 V, radial, 105 d");
}

TEST_F(EnterDeleteSectionTest, RecordLineMovesTheDescriptionWhenHaveAndWantTakeMoreThanNineColumns) {
  struct Case {
    float have, want;
    Strings lines;  // screen lines 5 and 6
  };
  // With 100 and 10 the description starts after 49 columns, and its full 31 characters end at
  // column 80. With 100 and 100 it would start after 50 and end at 81, so it moves to the next
  // line. The stored width decides, not the text: washer alone would have fitted. With -5 and 2.5
  // the line comes to 79.
  const Case cases[] = {
      {100, 10, {"A1             B7      100    10   1.50" + std::string(10, ' ') + "washer", ""}},
      {100, 100, {"A1             B7      100    100   1.50", "washer"}},
      {-5, 2.5, {"A1             B7     -5    2.5   1.50" + std::string(10, ' ') + "washer", ""}},
  };
  for (const Case& c : cases) {
    // The sum is only a label for a failing case: 110, 200 or -2.5.
    SCOPED_TRACE(c.have + c.want);
    resetProgramState();
    listItem("A1", "B7", c.have, c.want, "1.50", "washer");
    terminal.press("1\r");
    EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());
    EXPECT_EQ((Strings{terminal.lineText(5), terminal.lineText(6)}), c.lines);
  }
  // With 100 and 10 the record fills exactly 80 columns and the description ends the line.
  resetProgramState();
  listItem("A1", "B7", 100, 10, "1.50", std::string(31, 'd'));
  terminal.press("1\r");
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());
  EXPECT_EQ(terminal.lineText(5).size(), 80u);
  EXPECT_EQ(terminal.lineText(9), "to escape press ENTER or type the part and enter it as you will");
}

// Once ABC is refused, the next pass shows the listed ABC and not abc, which was the last item
// added. Capitals and small letters make different part numbers, so abc is taken while ABC is
// listed.
TEST_F(EnterDeleteSectionTest, ListedPartNumberIsRefusedAndTheNextPassShowsTheListedItem) {
  listItem("A00");
  listItem("ABC", "Q1", 3, 4, "9.99", "listed one");
  listItem("XYZ");
  terminal.press("1\r");
  terminal.press("abc\r" + itemAnswers("L2", "5", "6", "1", "small letters"));  // a different part number
  terminal.press("ABC\r");
  terminal.press("Q");  // ends the pause and stands in the next entry

  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());

  EXPECT_EQ(listedPartNumbers(), (Strings{"A00", "ABC", "XYZ", "abc"}));
  EXPECT_EQ(terminal.lineText(5), "ABC            Q1      3    4   9.99" + std::string(10, ' ') + "listed one");
  // The Q was not used up by the pause: it is the first character of the next part number entry.
  EXPECT_EQ(terminal.lineText(12), "? Q");
}

TEST_F(EnterDeleteSectionTest, PartNumberIsComparedInItsStoredFifteenCharacters) {
  terminal.press("1\r");
  // 17 characters are typed and 15 stored, ending in O. The second number differs only in its 16th
  // and 17th characters, so it is refused as already listed.
  terminal.press("ABCDEFGHIJKLMNOPQ\r" + itemAnswers("B", "1", "1", "1", "long"));
  terminal.press("ABCDEFGHIJKLMNOXY\r");  // same first 15 characters
  terminal.press("\r");                   // Enter ends the pause and then the entry: the menu
  terminal.press("3\r");

  EXPECT_EQ(enterDeleteSection(), Screen::mainMenu);

  EXPECT_EQ(listedPartNumbers(), (Strings{"ABCDEFGHIJKLMNO"}));
  EXPECT_TRUE(terminal.script.empty());
}

TEST_F(EnterDeleteSectionTest, RefusalShowsItsMessageAndWaitsForAKey) {
  listItem("ABC");
  terminal.press("1\rABC\r");
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());  // cut off in the pause
  EXPECT_EQ(terminal.lineText(13), "already have it listed");
  EXPECT_EQ(program.itemCount, 1);
}

TEST_F(EnterDeleteSectionTest, EmptyTableShowsNoHeadingAndDeletionFindsNothing) {
  terminal.press("1\r");
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());
  EXPECT_EQ(terminal.screenText(),
            "\n\n\nto escape press ENTER or type the part and enter it as you will\nEVERY TIME\n\n?\n");

  // A new call begins at the menu again, whatever prompt the one before was cut off at.
  terminal.press("2\rX\r");
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());  // cut off in the pause
  EXPECT_EQ(terminal.screenText(), "\n\nenter part number to be deleted? X\n can't find it please check p/n ok?\n");
  EXPECT_EQ(terminal.bells, 1);
}

TEST_F(EnterDeleteSectionTest, EnterAfterNotFoundLeavesThroughTheEmptyMenuEntry) {
  listItem("A1");
  // The last Enter does two jobs: it ends the pause after the message and is then read as an empty
  // answer to the menu, which leaves the section.
  terminal.press("2\rNOPE\r\r");
  EXPECT_EQ(enterDeleteSection(), Screen::mainMenu);
  EXPECT_EQ(program.itemCount, 1);
  EXPECT_TRUE(terminal.script.empty());
}

TEST_F(EnterDeleteSectionTest, DeletionMovesTheLastItemIntoTheSlotAndTheMenuSortsAgain) {
  struct Case {
    const char* typed;
    Strings after;
  };
  const Case cases[] = {
      {"D4", {"A1", "B2", "C3"}},  // last slot: exchanged with itself
      {"B2", {"A1", "C3", "D4"}},  // middle slot: D4 moves in, the sort puts it back
      {"A1", {"B2", "C3", "D4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    resetProgramState();
    // Each description repeats its part number, so a record whose fields were mixed up in the move
    // can be told from a whole one.
    for (const char* partNumber : {"A1", "B2", "C3", "D4"}) listItem(partNumber, "", 0, 0, "", partNumber);
    terminal.press(std::string("2\r") + c.typed + "\r");

    EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());  // cut off at the menu

    EXPECT_EQ(listedPartNumbers(), c.after);
    EXPECT_EQ(terminal.lineText(6), "there's now  3  items on hand");
    for (int slot = 1; slot <= 3; ++slot) {  // whole records moved, not just part numbers
      // A description is 31 characters, a part number 15: the stored number followed by 16 blanks.
      EXPECT_EQ(program.table[slot].description.str(), program.table[slot].partNumber.str() + padded("", 16));
    }
  }
}

TEST_F(EnterDeleteSectionTest, EnterAloneDeletesOnlyABlankPartNumber) {
  listItem("A1");
  terminal.press("2\r\r");  // 15 blanks searched: none listed
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());
  EXPECT_EQ(program.itemCount, 1);
  EXPECT_EQ(terminal.lineText(4), " can't find it please check p/n ok?");

  // An item with a blank part number can be in the table, and Enter alone then finds and deletes
  // it. A1 is still listed from the run before and has to stay.
  listItem("");
  terminal.press("2\r\r");
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());
  EXPECT_EQ(listedPartNumbers(), (Strings{"A1"}));
}

TEST_F(EnterDeleteSectionTest, EveryMenuAnswerButOneAndTwoLeavesWithAClearedScreen) {
  // 1.5 leaves as well, so the answer is not rounded to a choice as a quantity is: 7.5 typed for
  // Have is stored as 8.
  for (const char* typed : {"3", "", "0", "4", "1.5", "-1"}) {
    SCOPED_TRACE(typed);
    resetProgramState();
    listItem("B");
    listItem("A");
    terminal.press(std::string(typed) + "\r");

    EXPECT_EQ(enterDeleteSection(), Screen::mainMenu);

    EXPECT_EQ(listedPartNumbers(), (Strings{"A", "B"}));  // sorted before the choice was read
    EXPECT_EQ(screenLine(consoleScreen(), 1), padded("", 80));
    EXPECT_TRUE(terminal.script.empty());
  }
}

TEST_F(EnterDeleteSectionTest, NothingIsStoredUntilAllFivePromptsAreAnswered) {
  // Four of the five answers are given. A count still at 0 shows that an item cut off halfway
  // leaves no partial record.
  terminal.press("1\rP1\rB\r12\r4\r1.00\r");  // cut off at the description
  EXPECT_RUNS_OUT_OF_KEYS(enterDeleteSection());
  EXPECT_EQ(program.itemCount, 0);
}

TEST_F(EnterDeleteSectionTest, QuantityEntriesThatDoNotFitAreAskedAgain) {
  // For Have, 99999 is turned down and 7.5 taken; for Want, x is turned down and -32768 taken. The
  // last line gives the price and description, then an empty part number for the menu, then 3 to
  // leave. If either refused entry were accepted, the later answers would land in the wrong
  // prompts.
  terminal.press(
      "1\rP1\rB\r"
      "99999\r"
      "7.5\r"
      "x\r"
      "-32768\r"
      "1\rd\r\r3\r");
  EXPECT_EQ(enterDeleteSection(), Screen::mainMenu);
  ASSERT_EQ(program.itemCount, 1);
  EXPECT_EQ(program.table[1].have, 8.0f);  // rounded half to even
  EXPECT_EQ(program.table[1].want, -32768.0f);
}

TEST_F(EnterDeleteSectionTest, FullTableRefusesNewItemsUntilOneIsDeleted) {
  fillTable();
  terminal.press("1\r");
  terminal.press("x");  // ends the pause; left queued for whatever comes next

  EXPECT_EQ(enterDeleteSection(), Screen::mainMenu);
  EXPECT_EQ(terminal.lineText(1), "filelength error, maximum number of items");
  EXPECT_EQ(program.itemCount, tableCapacity);

  resetProgramState();
  fillTable();
  useTerminal(terminal);
  // Deleting P0350 moves the last item into slot 350, and the menu's sort then closes the gap, so
  // P0351 ends up there and slot 701 is free.
  terminal.press("2\rP0350\r");
  terminal.press("1\rNEW\r" + itemAnswers("B", "1", "1", "1", "back in"));
  terminal.press(" ");  // the pass after the 701st item shows the message instead

  EXPECT_EQ(enterDeleteSection(), Screen::mainMenu);

  EXPECT_EQ(program.itemCount, tableCapacity);
  // NEW would sort ahead of the P numbers, so finding it in the last slot shows that the full
  // table message leaves for the main menu without another sort.
  EXPECT_EQ(program.table[tableCapacity].partNumber.str(), padded("NEW", 15));
  EXPECT_EQ(program.table[350].partNumber.str(), padded("P0351", 15));
  EXPECT_EQ(terminal.lineText(1), "filelength error, maximum number of items");
}

}  // namespace
