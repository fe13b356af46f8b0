// The stock report: its guard, the selection, the screen listing, the
// hard-copy question and the printed bytes.

#include "reports/stock_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/inventory_table.h"
#include "terminal/console.h"
#include "terminal/printer.h"
#include "tests/support/recording_printer.h"
#include "terminal/run_ending.h"
#include "tests/support/scripted_terminal.h"

namespace {

struct Item {
  const char* partNumber;
  const char* bin;
  float have = 1;
  float want = 2;
  const char* price = "1.00";
  const char* description = "part";
};

class StockReportTest : public testing::Test {
 protected:
  ScriptedTerminal t;
  RecordingPrinter p;

  void SetUp() override {
    resetProgramState();
    useTerminal(t);
    usePrinter(p);
    program.techName = "Pat Tech";
    program.techNumber = "42";
  }

  void stock(const std::vector<Item>& items) {
    for (const Item& item : items) {
      InventoryRecord& slot = program.table[++program.itemCount];
      slot.partNumber = item.partNumber;
      slot.bin = item.bin;
      slot.have = item.have;
      slot.want = item.want;
      slot.price = item.price;
      slot.description = item.description;
    }
  }

  // Runs the section to the hard-copy question for the typed line; the
  // screen is then left as shown at the question.
  void runToQuestion(const std::string& typed) {
    t.press(typed + "\r");
    EXPECT_THROW(stockReportSection(), RunInterrupted);
  }

  // The part numbers (trimmed) of the screen rows between the underline and
  // the two empty lines before the question.
  std::vector<std::string> screenParts() {
    std::vector<std::string> parts;
    int row = 1;
    while (row <= textRows && t.lineText(row) != std::string(70, '_')) ++row;
    for (++row; row <= textRows && !t.lineText(row).empty(); ++row) {
      std::string line = t.lineText(row);
      parts.push_back(line.substr(0, line.find(' ')));
    }
    return parts;
  }
};

// The printer lines of a job, without their CR LF.
std::vector<std::string> lines(const std::string& job) {
  std::vector<std::string> all;
  std::size_t start = 0;
  for (std::size_t end; (end = job.find("\r\n", start)) != std::string::npos; start = end + 2)
    all.push_back(job.substr(start, end - start));
  EXPECT_EQ(start, job.size()) << "job does not end with a line end";
  return all;
}

TEST_F(StockReportTest, FewerThanThreeItemsShowTheGuardAndLeaveTheKeyQueued) {
  stock({{"A1", "B1"}, {"A2", "B2"}});
  t.press("z");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  EXPECT_EQ(t.screenText(),
            "\n\n\n"
            "    You need to enter more than three parts in the Entry section\n"
            "    to display anything here\n");
  EXPECT_EQ(takeWaitingKey(), "z");
  EXPECT_TRUE(p.jobs.empty());
}

TEST_F(StockReportTest, ThreeItemsReachThePromptAndAnEmptyEntryLeaves) {
  stock({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}});
  t.press("\r");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  EXPECT_EQ(t.screenText(),
            "\n"
            "enter part to display or enter LIST for entire inventory listing\n"
            "Not sure of the number? Just enter the first few digits\n"
            "\n"
            "push ENTER for main menu\n"
            "\n\n"
            "there is  3  items to print\n"
            "\n"
            "enter number please?\n");
  EXPECT_TRUE(p.jobs.empty());
}

TEST_F(StockReportTest, SelectsByListKeywordPartNumberPrefixOrWholeBin) {
  stock({{"AB100", "A1"},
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
    p.jobs.clear();
    t.press(c.typed + "\ry\r");
    EXPECT_EQ(stockReportSection(), Screen::mainMenu);
    ASSERT_EQ(p.jobs.size(), 1u) << c.typed;
    std::vector<std::string> printed = lines(p.jobs[0]);
    Parts printedParts;
    for (std::size_t i = 4; i < printed.size(); ++i) printedParts.push_back(printed[i].substr(0, printed[i].find(' ')));
    EXPECT_EQ(printedParts, c.selected) << c.typed;
  }
}

TEST_F(StockReportTest, ScreenListingUnderTheNameLine) {
  stock({{"AB100", "A1", 5, 10, "12.50", "widget"},
         {"AB200", "B12C", 100, 100, "3", "wide one"},
         {"ZZ", "Z"}});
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
  ASSERT_EQ(t.lineText(first - 1), "enter number please? AB");
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(t.lineText(first + static_cast<int>(i)), expected[i]) << "line " << first + i;
}

TEST_F(StockReportTest, OnlyALowerCaseYPrintsAndTheSectionStartsOver) {
  stock({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}});
  struct Case {
    const char* name;
    Key answer;
    bool prints;
  };
  for (Case c : {Case{"y", characterKey('y'), true}, Case{"Y", characterKey('Y'), false},
                 Case{"n", characterKey('n'), false}, Case{"Enter", plainKey(KeyKind::enter), false},
                 Case{"no character", plainKey(KeyKind::noCharacter), false}}) {
    p.jobs.clear();
    t.press("list\r");
    t.press(c.answer);
    t.press("\r");  // the answer is taken: back at the first screen's prompt
    EXPECT_EQ(stockReportSection(), Screen::mainMenu) << c.name;
    EXPECT_EQ(p.jobs.size(), c.prints ? 1u : 0u) << c.name;
    EXPECT_EQ(t.lineText(8), "there is  3  items to print") << c.name;
    EXPECT_TRUE(t.script.empty()) << c.name;
  }
}

TEST_F(StockReportTest, HardCopyBytes) {
  stock({{"AB100", "A1", 5, 10, "12.50", "widget"},
         {"AB200", "B12C", 12345, 100, "3", "fills the line"},
         {"AB300", "C3", 123456, 1234567, "99.99", "moves down"},
         {"ZZ", "Z"}});
  t.press("AB\ry\r");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  ASSERT_EQ(p.jobs.size(), 1u);
  EXPECT_EQ(p.jobs[0],
            dateText() + "         inventory listing\r\n"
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
  EXPECT_EQ(p.abandoned, 0);
}

TEST_F(StockReportTest, HardCopyOfNothingAndALongNameMovingTheNumber) {
  stock({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}});
  program.techName = std::string(30, 'N');
  program.techNumber = "T-77";
  t.press("nomatch\ry\r");
  EXPECT_EQ(stockReportSection(), Screen::mainMenu);
  ASSERT_EQ(p.jobs.size(), 1u);
  EXPECT_EQ(p.jobs[0], dateText() + "         inventory listing\r\n" + std::string(30, 'N') + "\r\n" +
                           std::string(24, ' ') + "T-77\r\n"
                           "PART#         BIN# HAVE WANT PRICE           DESCRIPTION\r\n"
                           "\r\n");
}

TEST_F(StockReportTest, PrinterFailurePropagatesAndLeavesTheTableAlone) {
  stock({{"A1", "B1"}, {"A2", "B2"}, {"A3", "B3"}, {"A4", "B4"}});
  const ProgramState before = program;
  p.failAfter = 200;
  p.failMessage = "Device unavailable";
  t.press("list\ry");
  try {
    stockReportSection();
    FAIL() << "no printer failure";
  } catch (const PrinterFailure& failure) {
    EXPECT_EQ(failure.message, "Device unavailable");
  }
  EXPECT_EQ(p.abandoned, 1);
  EXPECT_TRUE(p.jobs.empty());
  EXPECT_EQ(program.itemCount, before.itemCount);
  for (int slot = 1; slot <= program.itemCount; ++slot)
    EXPECT_EQ(program.table[slot].partNumber.view(), before.table[slot].partNumber.view());
}

}  // namespace
