// The stock report: its guard, the selection, the screen listing, the
// hard-copy question and the printed bytes.

#include "reports/stock_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/inventory_table.h"
#include "terminal/console.h"
#include "terminal/printer.h"
#include "tests/support/fixtures.h"

namespace {

// The helpers read results back from the two outputs, the screen rows and the printed job, so that
// a test can compare both with one list of part numbers.
class StockReportTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    program.techName = "Pat Tech";
    program.techNumber = "42";
  }

  // Runs the section to the hard-copy question for the typed line; the
  // screen is then left as shown at the question.
  void runToQuestion(const std::string& typed) {
    terminal.press(typed + "\r");
    // Only the entry and its Enter are queued, so the section finds no key when it asks about the
    // hard copy. Running out there is the expected end, not an error.
    EXPECT_RUNS_OUT_OF_KEYS(stockReportSection());
  }

  // The part numbers (trimmed) of the screen rows between the underline and
  // the two empty lines before the question.
  std::vector<std::string> screenParts() {
    std::vector<std::string> parts;
    // Should the underline be missing, the search runs past the last row and the result is an
    // empty list.
    int row = 1;
    while (row <= textRows && terminal.lineText(row) != std::string(70, '_')) ++row;
    // Starts one row below the underline and ends at the first empty row. A description moved to a
    // row of its own would be taken for a part, so this suits only items whose rows fit on one
    // line.
    for (++row; row <= textRows && !terminal.lineText(row).empty(); ++row) {
      std::string line = terminal.lineText(row);
      parts.push_back(line.substr(0, line.find(' ')));
    }
    return parts;
  }
};

// The printer lines of a job, without their CR LF.
std::vector<std::string> lines(const std::string& job) {
  std::vector<std::string> all;
  std::size_t start = 0;
  // Each pass resumes two characters after the last match, past the CR LF, so an empty printer
  // line is kept as an empty string. Text after the last CR LF is not returned; the check below
  // reports it.
  for (std::size_t end; (end = job.find("\r\n", start)) != std::string::npos; start = end + 2)
    all.push_back(job.substr(start, end - start));
  EXPECT_EQ(start, job.size()) << "job does not end with a line end";
  return all;
}

// Two items are the most that still bring up the guard; the next test passes with three. The
// section returns without reading a key, so the z is still there for whoever reads next.
TEST_F(StockReportTest, FewerThanThreeItemsShowTheGuardAndLeaveTheKeyQueued) {
  listItems({{"A1", "B1"}, {"A2", "B2"}});
  terminal.press("z");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  EXPECT_EQ(terminal.screenText(),
            "\n\n\n"
            "    You need to enter more than three parts in the Entry section\n"
            "    to display anything here\n");
  EXPECT_EQ(takeWaitingKey(), "z");
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(StockReportTest, ThreeItemsReachThePromptAndAnEmptyEntryLeaves) {
  listItems({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}});
  terminal.press("\r");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  EXPECT_EQ(terminal.screenText(),
            "\n"
            "enter part to display or enter LIST for entire inventory listing\n"
            "Not sure of the number? Just enter the first few digits\n"
            "\n"
            "push ENTER for main menu\n"
            "\n\n"
            "there is  3  items to print\n"
            "\n"
            "enter number please?\n");
  EXPECT_TRUE(printer.jobs.empty());
}

// A part number matches by its beginning, with case respected. A bin matches only in its full four
// characters, blanks included: AB does not find the item in bin AB, and A1 finds nothing, but the
// quoted entry with two trailing blanks finds bin A1.
TEST_F(StockReportTest, SelectsByListKeywordPartNumberPrefixOrWholeBin) {
  listItems({{"AB100", "A1"},
             {"ab100", "B12C"},
             {"XAB1", "AB"},
             {"AB1001", "Q1"},
             {"AB2", "Q2"},
             {"List9", "L1"},
             {"B12C7", "B12C"},
             {"ABCDEFGHIJKLMNO", "Q3"}});
  using Parts = std::vector<std::string>;
  const Parts all = {"AB100", "ab100", "XAB1", "AB1001", "AB2", "List9", "B12C7", "ABCDEFGHIJKLMNO"};
  struct Case {
    std::string typed;
    Parts selected;
  };
  // The keyword counts in all lower or all upper case; List is an ordinary prefix and finds List9.
  // The last two entries have 15 and 16 letters: the first equals a full part number, the second
  // is longer than the number it starts with and finds nothing.
  const std::vector<Case> cases = {
      {"list", all},
      {"LIST", all},
      {"List", {"List9"}},
      {"AB", {"AB100", "AB1001", "AB2", "ABCDEFGHIJKLMNO"}},
      {"AB100", {"AB100", "AB1001"}},
      {"AB1001", {"AB1001"}},
      {"AB1001X", {}},
      {"A1", {}},
      {"\"A1  \"", {"AB100"}},
      {"B12C", {"ab100", "B12C7"}},  // B12C7 by part number and bin, once
      {"ABCDEFGHIJKLMNO", {"ABCDEFGHIJKLMNO"}},
      {"ABCDEFGHIJKLMNOP", {}},
  };
  for (const Case& c : cases) {
    runToQuestion(c.typed);
    EXPECT_EQ(screenParts(), c.selected) << c.typed;

    // The hard copy lists the same items in the same order.
    printer.jobs.clear();
    // The run above stopped at the question, so the entry is typed anew. The y answers the
    // question, and the last Enter is an empty entry that leaves the section when it starts over.
    terminal.press(c.typed + "\ry\r");
    EXPECT_EQ(stockReportSection(), Screen::mainMenu);
    ASSERT_EQ(printer.jobs.size(), 1u) << c.typed;
    std::vector<std::string> printed = lines(printer.jobs[0]);
    Parts printedParts;
    // Four lines come before the items: the date with the title, the technician, the column titles
    // and an empty line.
    for (std::size_t i = 4; i < printed.size(); ++i) printedParts.push_back(printed[i].substr(0, printed[i].find(' ')));
    EXPECT_EQ(printedParts, c.selected) << c.typed;
  }
}

TEST_F(StockReportTest, ScreenListingUnderTheNameLine) {
  // ZZ is never listed for AB; it is there to bring the table to the three items the section asks
  // for.
  listItems({{"AB100", "A1", 5, 10, "12.50", "widget"}, {"AB200", "B12C", 100, 100, "3", "wide one"}, {"ZZ", "Z"}});
  runToQuestion("AB");
  const std::vector<std::string> expected = {
      "Tech Name Pat Tech Tech Number 42",
      "PART #              BIN# HAVE  WANT  PRICE            DESCRIPTION",
      std::string(70, '_'),
      "AB100             A1     5    10   12.50       widget",
      // 100 and 100 take 10 characters: the description goes to the next line.
      "AB200             B12C   100    100   3",
      "wide one",
      "",
      "",
      "want a hard copy of this list y or n",
  };
  int first = 11;  // after the first screen and the typed entry
  ASSERT_EQ(terminal.lineText(first - 1), "enter number please? AB");
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(terminal.lineText(first + static_cast<int>(i)), expected[i]) << "line " << first + i;
}

// A listing longer than the screen leaves its last rows in view, a row of
// two lines cut at the top.
TEST_F(StockReportTest, LongListingEndsWithItsLastRowsInView) {
  std::vector<std::string> parts;
  for (int i = 1; i <= 40; ++i) parts.push_back("P" + std::to_string(i));
  std::vector<Item> items;
  for (const std::string& part : parts) items.push_back({part});
  // Indexes count from 0, so this is P5 and the next one P21.
  items[4] = {parts[4], "B5", 12345, 67890, "3", "wide one"};  // two lines, long scrolled off
  items[20] = {parts[20], "B21", 100, 100, "3", "wide one"};   // two lines, the second at the top
  listItems(items);
  runToQuestion("LIST");
  EXPECT_EQ(terminal.lineText(1), "wide one");
  // Row 1 holds the second line of P21, so row 2 must show P22, which is index 21, and row 20
  // shows P40, index 39: hence the offset of 19.
  for (int row = 2; row <= 20; ++row) {
    const std::string line = terminal.lineText(row);
    EXPECT_EQ(line.substr(0, line.find(' ')), parts[static_cast<std::size_t>(row + 19)]) << "line " << row;
  }
  EXPECT_EQ(terminal.lineText(21), "");
  EXPECT_EQ(terminal.lineText(22), "");
  EXPECT_EQ(terminal.lineText(23), "want a hard copy of this list y or n");
  EXPECT_EQ(terminal.lineText(24), "");
}

TEST_F(StockReportTest, OnlyALowerCaseYPrintsAndTheSectionStartsOver) {
  listItems({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}});
  struct Case {
    const char* name;
    Key answer;
    bool prints;
  };
  // Any single key answers the question, even one that carries no character; everything but the
  // lower-case y means no.
  for (Case c :
       {Case{"y", characterKey('y'), true}, Case{"Y", characterKey('Y'), false}, Case{"n", characterKey('n'), false},
        Case{"Enter", plainKey(KeyKind::enter), false}, Case{"no character", plainKey(KeyKind::noCharacter), false}}) {
    printer.jobs.clear();
    terminal.press("list\r");
    terminal.press(c.answer);
    terminal.press("\r");  // the answer is taken: back at the first screen's prompt
    EXPECT_EQ(stockReportSection(), Screen::mainMenu) << c.name;
    EXPECT_EQ(printer.jobs.size(), c.prints ? 1u : 0u) << c.name;
    EXPECT_EQ(terminal.lineText(8), "there is  3  items to print") << c.name;
    EXPECT_TRUE(terminal.script.empty()) << c.name;
  }
}

// With the quantities and the four blanks between them taken as q characters, a row is 68 + q
// long: 24 before them, 3 after, 10 for the price and 31 for the description. AB200 has q = 12 and
// fills 80 exactly, which brings a second line end. AB300 has q = 17 and would reach 85, so its
// description moves down.
TEST_F(StockReportTest, HardCopyBytes) {
  listItems({{"AB100", "A1", 5, 10, "12.50", "widget"},
             {"AB200", "B12C", 12345, 100, "3", "fills the line"},
             {"AB300", "C3", 123456, 1234567, "99.99", "moves down"},
             {"ZZ", "Z"}});
  terminal.press("AB\ry\r");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], dateText() +
                                 "         inventory listing\r\n"
                                 "Pat Tech                42\r\n"
                                 "PART#         BIN# HAVE WANT PRICE           DESCRIPTION\r\n"
                                 "\r\n"
                                 "AB100            A1     5    10   12.50     widget                         \r\n"
                                 // quantities of 12 characters: exactly 80 columns, then an empty line
                                 "AB200            B12C   12345    100   3         fills the line                 \r\n"
                                 "\r\n"
                                 // quantities of 17 characters: the description on a line of its own
                                 "AB300            C3     123456    1234567   99.99     \r\n"
                                 "moves down                     \r\n");
  EXPECT_EQ(printer.abandoned, 0);
}

TEST_F(StockReportTest, HardCopyOfNothingAndALongNameMovingTheNumber) {
  listItems({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}});
  // The number normally starts after 24 characters. A name of 30 is already past that point, so
  // the number goes to the next line behind 24 blanks.
  program.techName = std::string(30, 'N');
  program.techNumber = "T-77";
  // An entry that matches nothing still gets the question, and y prints the heading alone.
  terminal.press("nomatch\ry\r");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0], dateText() + "         inventory listing\r\n" + std::string(30, 'N') + "\r\n" +
                                 std::string(24, ' ') +
                                 "T-77\r\n"
                                 "PART#         BIN# HAVE WANT PRICE           DESCRIPTION\r\n"
                                 "\r\n");
}

TEST_F(StockReportTest, PrinterFailurePropagatesAndLeavesTheTableAlone) {
  listItems({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}, {"A4", "B4"}});
  // A full copy taken before the run, to compare the table with afterwards.
  const ProgramState before = program;
  printer.failAfter = 200;
  printer.failMessage = "Device unavailable";
  // No Enter follows the y, unlike in the other tests: the failure leaves the section before it
  // could prompt again.
  terminal.press("list\ry");
  EXPECT_PRINTER_FAILURE(stockReportSection(), "Device unavailable");
  // The job was begun and given up once, and no part of it counts as a finished job.
  EXPECT_EQ(printer.abandoned, 1);
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_EQ(program.itemCount, before.itemCount);
  for (int slot = 1; slot <= program.itemCount; ++slot)
    EXPECT_EQ(program.table[slot].partNumber.view(), before.table[slot].partNumber.view());
}

}  // namespace
