// The restocking report: the count, the question, and the printed two-line rows
// with the quantity to order.

#include "reports/restocking_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store/inventory_table.h"
#include "terminal/printer.h"
#include "tests/support/fixtures.h"

namespace {

// The technician's name and number are fixed here because the report heading prints both, and
// header() spells out that heading byte for byte.
class RestockingReportTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    program.techName = "Pat Tech";
    program.techNumber = "42";
  }

  // An item in bin B7, by default a fuse at 4.25.
  static void stock(const char* partNumber, float have, float want, const char* price = "4.25",
                    const char* description = "fuse") {
    // Each call adds one more row, even for a part number already in the table; the printer
    // failure test lists five equal ones this way.
    listItem(partNumber, "B7", have, want, price, description);
  }

  std::string header() {
    return dateText() +
           "         please restock these items for \r\n"
           "Pat Tech  tech 42\r\n"
           "PART#          BIN# HAVE  WANT NEED PRICE          DESCRIPTION\r\n";
  }
};

// Only 2 below 5 and 9.5 below 10 count, which makes the 2 in the question; 5 of 5 and 6 of 5 stay
// out. P2 lacks half a piece, which rounds to a need of 0, yet it is still counted and printed,
// because the comparison is made on the quantities and not on the rounded need.
TEST_F(RestockingReportTest, CountsStrictlyBelowWantedAndPrintsTwoLineRows) {
  stock("P1", 2, 5, "12.50", "relay");
  stock("EQUAL", 5, 5);
  stock("ABOVE", 6, 5);
  stock("P2", 9.5f, 10, "0.99", "the widest description possible");
  terminal.press("y\r");
  EXPECT_EQ(restockingSection(), Screen::mainMenu);
  EXPECT_EQ(terminal.screenText(),
            "\n\n\n\n\n\n\n\n"
            "                   checking list\n"
            "\n"
            " 2 items need restocking, printer ready?\n"
            "y to print, n to quit ? y\n");
  ASSERT_EQ(printer.jobs.size(), 1u);
  const std::string indent(35, ' ');
  EXPECT_EQ(printer.jobs[0], header() +
                                 // 36 characters before the tab: the price goes to the second line
                                 "P1             B7     2      5    3 \r\n" + indent +
                                 "12.50        relay                          \r\n"
                                 "P2             B7     9.5      10    0 \r\n" +
                                 indent + "0.99         the widest description possible\r\n");
}

// A tie goes to the even neighbour: 5 less 2.5 is 2.5 and prints 2, while 5 less 1.5 is 3.5 and
// prints 4.
TEST_F(RestockingReportTest, NeedRoundsTheExactDifferenceHalfToEven) {
  struct Case {
    float have;
    float want;
    std::string firstLine;
  };
  // The need is written out in full digits even where the wanted quantity switches to an exponent,
  // as 1E+10 beside 10000000000. The last case needs exact arithmetic: float or double would lose
  // 2 to the power -60 and leave 3.5, which would round to 4.
  const std::vector<Case> cases = {
      {2.5f, 5, "X              B7     2.5      5    2 "},
      {1.5f, 5, "X              B7     1.5      5    4 "},
      {3, 12, "X              B7     3      12    9 "},
      {4.6f, 5, "X              B7     4.6      5    0 "},
      {0, 40000, "X              B7     0      40000    40000 "},
      {0, 1e10f, "X              B7     0      1E+10    10000000000 "},
      // 3.5 less a trace: below the tie, so 3 and not the even 4
      {std::ldexp(1.0f, -60), 3.5f, "X              B7     8.673617E-19      3.5    3 "},
  };
  for (const Case& c : cases) {
    // Without the reset the items of earlier cases would print too, and the expected text holds a
    // single row. The name and number are set again for header().
    resetProgramState();
    program.techName = "Pat Tech";
    program.techNumber = "42";
    stock("X", c.have, c.want);
    // Emptied so that the one job counted below belongs to this case.
    printer.jobs.clear();
    terminal.press("y\r");
    EXPECT_EQ(restockingSection(), Screen::mainMenu);
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0], header() + c.firstLine + "\r\n" + std::string(35, ' ') +
                                   "4.25         fuse                           \r\n")
        << c.have << " " << c.want;
  }
}

// The whole entry has to be the single letter, so "yes" is refused although it begins with y.
TEST_F(RestockingReportTest, OnlyALowerCaseYPrints) {
  stock("P1", 1, 5);
  for (const char* answer : {"Y", "yes", "n", ""}) {
    terminal.press(std::string(answer) + "\r");
    EXPECT_EQ(restockingSection(), Screen::mainMenu) << answer;
    // Nothing left in the script means the full line was read, Enter included, and no key reaches
    // the next answer.
    EXPECT_TRUE(terminal.script.empty()) << answer;
  }
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(RestockingReportTest, NothingToRestockStillPrintsTheHeadingOnY) {
  terminal.press("y\r");  // an empty table
  EXPECT_EQ(restockingSection(), Screen::mainMenu);
  EXPECT_EQ(terminal.lineText(11), " 0 items need restocking, printer ready?");
  stock("FULL", 5, 5);
  terminal.press("y\r");
  EXPECT_EQ(restockingSection(), Screen::mainMenu);
  EXPECT_EQ(terminal.lineText(11), " 0 items need restocking, printer ready?");
  EXPECT_EQ(printer.jobs, (std::vector<std::string>{header(), header()}));
}

TEST_F(RestockingReportTest, PrinterFailurePropagatesAndLeavesTheTableAlone) {
  for (int i = 0; i < 5; ++i) stock("P", 1, 5);
  // The limit must stay below what five rows and the heading send, or the job would finish and
  // nothing would fail.
  printer.failAfter = 300;
  printer.failMessage = "Device I/O error";
  terminal.press("y\r");
  EXPECT_PRINTER_FAILURE(restockingSection(), "Device I/O error");
  EXPECT_EQ(printer.abandoned, 1);
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_EQ(program.itemCount, 5);
  // Slots count from 1, so slot 5 is the last of the five items.
  EXPECT_EQ(program.table[5].have, 1);
  EXPECT_EQ(program.table[5].want, 5);
}

}  // namespace
