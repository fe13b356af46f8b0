// A stock count and a delivery from a sheet, checked against the table: the
// changes they make, and every line that refuses them.

#include "maintenance/stock_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/inventory_export.h"
#include "store/inventory_table.h"
#include "terminal/cp437.h"
#include "terminal/number_format.h"
#include "terminal/number_grammar.h"
#include "tests/support/fixtures.h"

namespace {

// A change as "part number|bin|old|new|slot", the texts at full width.
std::string shown(const QuantityChange& change) {
  // Both quantities go through fileNumberText because the expected strings hold the data file's
  // form: 1e-8 reads 1E-08 there, where std::to_string would give 0.000000 and hide the change.
  return change.partNumber.str() + "|" + change.bin.str() + "|" + fileNumberText(change.oldHave) + "|" +
         fileNumberText(change.newHave) + "|" + std::to_string(change.slot);
}

// The order of check.changes is kept, so a comparison with this list also tests that the changes
// come in the order of the sheet's lines and not of the slots.
std::vector<std::string> shownChanges(const StockSheetCheck& check) {
  std::vector<std::string> changes;
  for (const QuantityChange& change : check.changes) changes.push_back(shown(change));
  return changes;
}

class StockSheetTest : public FreshProgram {
 protected:
  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base fixture's must be called by hand,
    // before the items are listed.
    FreshProgram::SetUp();
    // The items take slots 1 to 6 in this order, and the tests rely on it, both in
    // program.table[n] and in the last field of a shown change. TWIN stands in slots 3 and 5 on
    // purpose, 00123 has zeros that a spreadsheet would drop, and the last number holds code page
    // 437 bytes.
    listItems({{"AB-1234", "A12", 5, 10},
               {"00123", "0012", 2, 4},
               {"TWIN", "T1", 1, 1},
               {"XY-9", "B3", 0, 2.5f},
               {"TWIN", "T2", 3, 1},
               {"\x82T\xE9", "C1", 7, 1}});
  }
};

TEST_F(StockSheetTest, CountSetsTheListedQuantitiesAndLeavesTheOthers) {
  // The columns are found by name, in any order and in any case of letters, and Description is
  // passed over. The blank line is skipped and the blanks around 1.5 do not count. A sheet is
  // UTF-8 while the table holds code page 437, hence the conversion of the last part number.
  const StockSheetCheck check =
      checkStockSheet("Description,HAVE,part number\r\nx,7,AB-1234\r\n,2,00123\r\n\r\n,0,XY-9\r\n, 1.5 ," +
                          cp437ToUtf8("\x82T\xE9") + "\r\n",
                      "count.csv", StockSheet::count);
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  // Lines are counted whether or not they change anything: 00123 stays at 2 and XY-9 at 0, so four
  // lines give two changes.
  EXPECT_EQ(check.listed, 4);
  EXPECT_EQ(shownChanges(check), (std::vector<std::string>{
                                     "AB-1234        |A12 |5|7|1",
                                     "\x82T\xE9            |C1  |7|1.5|6",
                                 }));
  applyQuantityChanges(check.changes);
  EXPECT_EQ(program.table[1].have, 7);
  EXPECT_EQ(program.table[2].have, 2);
  // Slot 3 is the first TWIN, which the sheet does not name. An item missing from a count keeps
  // its quantity; it is not taken as counted to zero.
  EXPECT_EQ(program.table[3].have, 1);
  EXPECT_EQ(program.table[4].have, 0);
  EXPECT_EQ(program.table[6].have, 1.5f);
  EXPECT_EQ(program.table[1].want, 10) << "only the quantity on hand changes";
}

// A quantity is changed as the data file and the screens show it: one that
// only digits beyond the seventh tell apart is the same.
TEST_F(StockSheetTest, OnlyAQuantityThatShowsOtherwiseIsAChange) {
  // As a float, 1234567.1 becomes 1234567.125, which differs from 1234567, yet seven digits show
  // both as 1234567. Comparing the floats themselves would report a change here. 1E-08 against 0
  // is far smaller but shows otherwise, so it is one.
  program.table[1].have = 1234567;
  const StockSheetCheck check =
      checkStockSheet("Part number,Have\r\nAB-1234,1234567.1\r\nXY-9,1E-08\r\n", "count.csv", StockSheet::count);
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  EXPECT_EQ(check.listed, 2);
  EXPECT_EQ(shownChanges(check), std::vector<std::string>{"XY-9           |B3  |0|1E-08|4"});
}

TEST_F(StockSheetTest, DeliveryAddsWhatWasReceived) {
  // The received quantity is added to the one on hand: 0 + 12 gives 12, and 5 - 1 gives 4, since a
  // negative delivery is accepted. 00123 receives 0, so it is counted among the three lines but
  // makes no change.
  const StockSheetCheck check = checkStockSheet("Part number,Received\r\nXY-9,12\r\nAB-1234,-1\r\n00123,0\r\n",
                                                "delivery.csv", StockSheet::delivery);
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  EXPECT_EQ(check.listed, 3);
  EXPECT_EQ(shownChanges(check), (std::vector<std::string>{
                                     "XY-9           |B3  |0|12|4",
                                     "AB-1234        |A12 |5|4|1",
                                 }));
}

// The sheet the export writes is a count sheet as it stands: it counts every
// item of a full table, with quantities of every form, and changes none.
TEST_F(StockSheetTest, AnExportedSheetCountsEveryItemAndChangesNone) {
  // The six items from SetUp must go first, or they would take slots that the full table needs.
  resetProgramState();
  fillEveryKindOfItem(tableCapacity);
  // Part numbers have to be unique here, because a number that stands twice in the list is
  // refused, as TWIN is in the next test.
  for (int slot = 1; slot <= tableCapacity; ++slot) {
    InventoryRecord& item = program.table[slot];
    // Each part number once, and each quantity as a load of the data file gives it.
    item.partNumber = "P" + std::to_string(slot) + std::string(item.partNumber.view().substr(0, 4));
    // Writing and reading back leaves no more digits than the file's form holds: 12345678 is
    // written 1.234568E+07 and returns as 12345680.
    item.have = readFileNumber(fileNumberText(item.have)).value;
  }
  // The export starts with a byte order mark, carries columns that a count does not use and writes
  // texts as UTF-8 glyphs, so this also tests that the check reads past the first two and finds
  // the part numbers from the third.
  const StockSheetCheck check = checkStockSheet(inventoryCsv(), "parts.csv", StockSheet::count);
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  EXPECT_EQ(check.listed, tableCapacity);
  EXPECT_EQ(shownChanges(check), std::vector<std::string>{});
}

TEST_F(StockSheetTest, EveryRefusalWithItsMessage) {
  const std::string good = "AB-1234,7\r\n";
  // Part numbers are compared with their case, so ab-1234 is unknown. 123 gets the longer message
  // only because 00123 is in the list. A cell of blanks counts as empty, 1E39 is beyond a float's
  // largest value of about 3.4E38, and sixteen letters are one more than a part number holds.
  const struct {
    StockSheet kind;
    std::string line;
    // Without the file name and line number, which the loop puts in front; empty for a line that
    // must be accepted.
    std::string problem;
  } cases[] = {
      {StockSheet::count, "AB-999,1", "Part number \"AB-999\" is not in the list"},
      {StockSheet::count, "ab-1234,1", "Part number \"ab-1234\" is not in the list"},
      {StockSheet::count, "123,1",
       "Part number \"123\" is not in the list; it looks like \"00123\" with its leading zeros dropped by a "
       "spreadsheet; open the column as text"},
      {StockSheet::count, "TWIN,1",
       "Part number \"TWIN\" stands 2 times in the list, so the line cannot tell which; change them on the screen"},
      {StockSheet::count, "AB-1234,3", "Part number \"AB-1234\" is listed twice, first on line 2"},
      {StockSheet::count, "XY-9,", "Have is empty; give the quantity (0 for none) or leave the line out"},
      {StockSheet::count, "XY-9,  ", "Have is empty; give the quantity (0 for none) or leave the line out"},
      {StockSheet::count, "XY-9,five", "Have \"five\" is not a number"},
      {StockSheet::count, "XY-9,1E39", "Have \"1E39\": Overflow"},
      {StockSheet::count, "XY-9,2.5%", "Have \"2.5%\": Type mismatch"},
      {StockSheet::count, std::string(16, 'P') + ",1", "Part number is 16 characters, at most 15 fit"},
      {StockSheet::count, "XY-9", "1 fields where the first row has 2"},
      {StockSheet::delivery, "XY-9,x", "Received \"x\" is not a number"},
      {StockSheet::delivery, "XY-9,", "Received is empty; give the quantity (0 for none) or leave the line out"},
      {StockSheet::delivery, "AB-1234,1", "Part number \"AB-1234\" is listed twice, first on line 2"},
      {StockSheet::delivery, "XY-9,3E38", ""},  // 0 + 3E38 is a number; the next line is not
  };
  for (const auto& c : cases) {
    const std::string columns = c.kind == StockSheet::count ? "Part number,Have\r\n" : "Part number,Received\r\n";
    const StockSheetCheck check = checkStockSheet(columns + good + c.line + "\r\n", "sheet.csv", c.kind);
    const std::vector<std::string> expected =
        c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{"sheet.csv:3: " + c.problem};
    EXPECT_EQ(check.problems, expected) << c.line;
    if (!c.problem.empty()) {
      // One bad line refuses the whole sheet. The good line above it would change AB-1234 from 5
      // to 7, yet nothing is counted and no change is offered, so a sheet is never half applied.
      EXPECT_EQ(check.listed, 0) << c.line;
      EXPECT_TRUE(check.changes.empty()) << c.line;
    }
  }

  // Each 3E38 fits a float, as the last case above shows, but their sum of 6E38 does not. The
  // delivery is therefore refused for the total and not for the number typed.
  program.table[4].have = 3e38f;
  const StockSheetCheck beyond =
      checkStockSheet("Part number,Received\r\nXY-9,3E38\r\n", "sheet.csv", StockSheet::delivery);
  EXPECT_EQ(beyond.problems, std::vector<std::string>{"sheet.csv:2: Received \"3E38\" takes the quantity on hand "
                                                      "beyond the largest number: Overflow"});
}

// Both columns must be there; each bad line is named, in order, and the
// first problems only are listed.
TEST_F(StockSheetTest, SheetsWithoutTheirColumnsAndManyBadLines) {
  const struct {
    StockSheet kind;
    std::string text;
    std::vector<std::string> problems;
  } cases[] = {
      {StockSheet::count,
       "Part number,Want\r\nXY-9,1\r\n",
       {"s.csv:1: no Have column; the first row names the columns: Part number,Have"}},
      {StockSheet::delivery,
       "Part number,Have\r\nXY-9,1\r\n",
       {"s.csv:1: no Received column; the first row names the columns: Part number,Received"}},
      {StockSheet::count,
       "Bin,Have\r\n",
       {"s.csv:1: no Part number column; the first row names the columns: Part "
        "number,Have"}},
      {StockSheet::count, "", {"s.csv: no rows; the first row names the columns: Part number,Have"}},
      {StockSheet::count,
       "Part number,Have\r\nNOPE,x\r\nXY-9,1\r\nXY-9,2\r\n",
       {"s.csv:2: Have \"x\" is not a number", "s.csv:2: Part number \"NOPE\" is not in the list",
        "s.csv:4: Part number \"XY-9\" is listed twice, first on line 3"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkStockSheet(c.text, "s.csv", c.kind).problems, c.problems) << c.text;
  }

  std::string many = "Part number,Have\r\n";
  for (int i = 0; i < 150; ++i) many += "NOPE,1\r\n";
  const StockSheetCheck check = checkStockSheet(many, "s.csv", StockSheet::count);
  // The first 100 problems are listed and one closing line counts the rest: 150 - 100 = 50. Each
  // line gives a single problem, so an unknown number that comes again is not also reported as
  // listed twice. This has to be an ASSERT, since back() needs a vector that is not empty.
  ASSERT_EQ(check.problems.size(), 101u);
  EXPECT_EQ(check.problems.back(), "s.csv: 50 more problems not listed");
}

}  // namespace
