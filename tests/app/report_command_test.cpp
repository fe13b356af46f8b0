// binwise --report and --print in the program itself: the reports' hard
// copies from the data file on disk, on standard output or on a recording
// printer, beside a run that holds the file, and what refuses them.

#include "app/report_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "reports/restocking_report.h"
#include "reports/stock_report.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/inventory_table.h"
#include "terminal/printer.h"
#include "tests/support/fixtures.h"

namespace {

const std::vector<std::string> noTroubles;

const char* const runNote =
    "binwise: RARE.001: a run of binwise is using this data file; what it has not saved yet is not in this report\n";

// The four commands, each with its request as the command line gives it.
struct Report {
  const char* name;
  std::function<CommandAnswer(PrinterDevice&, const std::vector<std::string>&)> call;
  bool printing;  // through the printer, else on standard output
};
const Report reports[] = {
    {"--report stock", [](PrinterDevice&, const auto&) { return reportStock({.command = Command::reportStock}); },
     false},
    {"--report restock", [](PrinterDevice&, const auto&) { return reportRestock(); }, false},
    {"--print stock",
     [](PrinterDevice& printer, const auto& troubles) {
       return printStock({.command = Command::printStock}, printer, troubles);
     },
     true},
    {"--print restock", [](PrinterDevice& printer, const auto& troubles) { return printRestock(printer, troubles); },
     true},
};

// The data file holds four items: two below their wanted quantity, one whose
// printed row fills the 80 columns, code page 437 letters and a control byte.
class ReportCommandTest : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    program.techName = "A TECHNICIAN";
    program.techNumber = "17";
    listItems({{"AB-1234", "A12", 5, 10, "12.50", "DRUM UNIT \x82\x07"},
               {"AB-2", "B12C", 12345, 100, "3", "fills the line"},
               {"CD-5", "B3", 7, 7, "3.10", "BELT"},
               {"XY-9", "B3", 0, 2.5f, "7", "FUSER LAMP"}});
    saveDataFile();
    resetProgramState();
  }

  // Makes the file one where no item is below its wanted quantity.
  void nothingToOrder() {
    resetProgramState();
    program.techName = "A TECHNICIAN";
    listItems({{"AB-1", "A1", 5, 5}, {"AB-2", "A2", 6, 5}, {"AB-3", "A3", 0, 0}});
    saveDataFile();
    resetProgramState();
  }
};

// The example's reports as the commands write them, dated today.
std::string stockReport() {
  return dateText() +
         "         inventory listing\n"
         "A TECHNICIAN            17\n"
         "PART#         BIN# HAVE WANT PRICE           DESCRIPTION\n"
         "\n"
         "AB-1234          A12    5    10   12.50     DRUM UNIT \u00E9\u2022\n"
         "AB-2             B12C   12345    100   3         fills the line\n"
         "\n"  // the full line ended by itself, then by its own line end
         "CD-5             B3     7    7   3.10      BELT\n"
         "XY-9             B3     0    2.5   7         FUSER LAMP\n";
}

std::string restockingReport() {
  return dateText() +
         "         please restock these items for\n"
         "A TECHNICIAN     tech 17\n"
         "PART#          BIN# HAVE  WANT NEED PRICE          DESCRIPTION\n"
         "AB-1234        A12    5      10    5\n" +
         std::string(35, ' ') +
         "12.50        DRUM UNIT \u00E9\u2022\n"
         "XY-9           B3     0      2.5    2\n" +
         std::string(35, ' ') + "7            FUSER LAMP\n";
}

TEST_F(ReportCommandTest, ReportIsThePrintedJobAsUtf8LinesWithoutTrailingBlanks) {
  CommandAnswer stock = reportStock({.command = Command::reportStock});
  EXPECT_EQ(stock.status, 0);
  EXPECT_EQ(stock.err, "");
  EXPECT_EQ(stock.out, stockReport());

  CommandAnswer restock = reportRestock();
  EXPECT_EQ(restock.status, 0);
  EXPECT_EQ(restock.err, "");
  EXPECT_EQ(restock.out, restockingReport());
  EXPECT_TRUE(printer.jobs.empty()) << "standard output needs no printer";
}

// The part numbers of the rows of a stock report, in order.
std::vector<std::string> reportedParts(const std::string& report) {
  const std::string heading = "DESCRIPTION\n\n";
  std::size_t at = report.find(heading);
  EXPECT_NE(at, std::string::npos) << report;
  if (at == std::string::npos) return {};
  std::vector<std::string> parts;
  for (std::size_t start = at + heading.size(), end; start < report.size(); start = end + 1) {
    end = report.find('\n', start);
    if (end > start) parts.push_back(report.substr(start, report.find(' ', start) - start));
  }
  return parts;
}

// The screen's rule: the list keyword, the beginning of a part number, a
// whole bin with its blanks, nothing else.
TEST_F(ReportCommandTest, StockReportSelectsAsTheScreenDoes) {
  const struct {
    std::vector<std::string> operands;
    std::vector<std::string> parts;
  } cases[] = {
      {{}, {"AB-1234", "AB-2", "CD-5", "XY-9"}},
      {{"LIST"}, {"AB-1234", "AB-2", "CD-5", "XY-9"}},
      {{"list"}, {"AB-1234", "AB-2", "CD-5", "XY-9"}},
      {{"List"}, {}},
      {{"AB"}, {"AB-1234", "AB-2"}},
      {{"ab"}, {}},
      {{"AB-1234"}, {"AB-1234"}},
      {{"AB-12345"}, {}},
      {{"B3  "}, {"CD-5", "XY-9"}},
      {{"B3"}, {}},
      {{"B12C"}, {"AB-2"}},
      {{"A12 "}, {"AB-1234"}},
      {{"XY-9            "}, {}},  // longer than a part number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.operands));
    CommandAnswer answer = reportStock({.command = Command::reportStock, .operands = c.operands});
    ASSERT_EQ(answer.status, 0) << answer.err;
    EXPECT_EQ(reportedParts(answer.out), c.parts) << answer.out;
  }
}

// A search typed in UTF-8 is taken as the data's code page 437, as the
// screen's entry takes what is typed there: letters beyond ASCII select as
// they do on the screen, a look-alike of a glyph counts as the glyph, and a
// search is as long as its characters (the 16 bytes of a whole part number
// of 15 characters still select it). --print sends the job the screen sends
// for the same characters typed at its prompt.
TEST_F(ReportCommandTest, SearchInUtf8SelectsAsTypedOnTheScreen) {
  resetProgramState();
  program.techName = "A TECHNICIAN";
  listItems({{"\x90TUI-\xAB", "\x81\xE1"},  // ÉTUI-½ in the bin üß
             {"ETUI-1", "E1"},
             {"\x90TUI-0123456789", "\x9B"}});  // ÉTUI-0123456789 in the bin ¢
  saveDataFile();
  resetProgramState();
  const std::string etuiHalf = "\xC3\x89TUI-\xC2\xBD", etuiLong = "\xC3\x89TUI-0123456789";
  const struct {
    std::string search;  // in UTF-8
    std::string typed;   // the same characters typed at the screen's prompt
    std::vector<std::string> parts;
  } cases[] = {
      {"\xC3\x89TUI", "\x90TUI", {etuiHalf, etuiLong}}, {etuiHalf, "\x90TUI-\xAB", {etuiHalf}},
      {etuiLong, "\x90TUI-0123456789", {etuiLong}},     {"ETUI", "ETUI", {"ETUI-1"}},
      {"\xC3\xBC\xC3\x9F  ", "\x81\xE1  ", {etuiHalf}},  // üß and its blanks, a whole bin
      {"\xC3\xBC\xCE\xB2  ", "\x81\xE1  ", {etuiHalf}},  // Greek beta for the sharp s
      {"\xC2\xA2   ", "\x9B   ", {etuiLong}},           {"\xC3\xA9TUI", "\x82TUI", {}},  // é is another letter than É
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    CommandAnswer reported = reportStock({.command = Command::reportStock, .operands = {c.search}});
    ASSERT_EQ(reported.status, 0) << reported.err;
    EXPECT_EQ(reportedParts(reported.out), c.parts) << reported.out;

    printer.jobs.clear();
    CommandAnswer printed = printStock({.command = Command::printStock, .operands = {c.search}}, printer, noTroubles);
    ASSERT_EQ(printed.status, 0) << printed.err;
    // In quotes, which keep the blanks of a bin.
    terminal.press("\"" + c.typed + "\"\ry\r");
    stockReportSection();
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.jobs[0], printer.jobs[1]);
  }
}

// --print sends the job that the screens send for the same choice, under
// its title.
TEST_F(ReportCommandTest, PrintSendsTheScreensOwnJob) {
  const struct {
    const char* name;
    std::function<CommandAnswer()> command;
    std::function<void()> fromScreen;
    const char* title;
  } cases[] = {
      {"stock", [&] { return printStock({.command = Command::printStock, .operands = {"AB"}}, printer, noTroubles); },
       [&] {
         terminal.press("AB\ry\r");
         stockReportSection();
       },
       "Binwise stock report"},
      {"restock", [&] { return printRestock(printer, noTroubles); },
       [&] {
         terminal.press("y\r");
         restockingSection();
       },
       "Binwise restocking report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    printer.jobs.clear();
    printer.titles.clear();
    CommandAnswer answer = c.command();
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, "");
    c.fromScreen();  // on the table the command read
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.jobs[0], printer.jobs[1]);
    EXPECT_EQ(printer.titles[0], c.title);
    EXPECT_EQ(printer.titles[1], c.title);
  }
}

// For cron: nothing to order is no output at all and success; printing it
// says so instead and sends no job.
TEST_F(ReportCommandTest, NothingToOrderReportsNothing) {
  nothingToOrder();
  CommandAnswer reported = reportRestock();
  EXPECT_EQ(reported.status, 0);
  EXPECT_EQ(reported.out, "");
  EXPECT_EQ(reported.err, "");

  CommandAnswer printed = printRestock(printer, noTroubles);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "binwise: RARE.001: no item is below its wanted quantity; nothing printed\n");
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_FALSE(printer.jobIsOpen);

  // The stock report still lists what there is.
  EXPECT_NE(reportStock({.command = Command::reportStock}).out.find("AB-3"), std::string::npos);
}

// A run holding the data file is told of and keeps its hold; the report is
// made from the file on disk.
TEST_F(ReportCommandTest, RunHoldingTheFileIsToldAndKeepsIt) {
  OtherRun run;
  ASSERT_TRUE(run.lock());
  for (const Report& report : reports) {
    SCOPED_TRACE(report.name);
    printer.jobs.clear();
    CommandAnswer answer = report.call(printer, noTroubles);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.err, runNote);
    if (report.printing) {
      EXPECT_EQ(answer.out, "");
      EXPECT_EQ(printer.jobs.size(), 1u);
    } else {
      EXPECT_NE(answer.out.find("FUSER LAMP"), std::string::npos) << answer.out;
    }
    EXPECT_FALSE(dataFileLockCovers("RARE.001")) << "the command holds no lock";
  }
  OtherRun second;
  EXPECT_FALSE(second.lock()) << "the run still holds the file";

  nothingToOrder();
  CommandAnswer nothing = reportRestock();
  EXPECT_EQ(nothing.out, "");
  EXPECT_EQ(nothing.err, runNote) << "what the run changed may need ordering";
}

// Without the lock held elsewhere the commands leave none behind either.
TEST_F(ReportCommandTest, NoRunNoNoteAndNoLockLeft) {
  for (const Report& report : reports) {
    SCOPED_TRACE(report.name);
    EXPECT_EQ(report.call(printer, noTroubles).err, "");
    OtherRun run;
    EXPECT_TRUE(run.lock()) << "the command left the lock taken";
  }
}

TEST_F(ReportCommandTest, NoDataFileOrOneThatFailsToLoadIsRefused) {
  const struct {
    const char* file;  // the data file, or none
    const char* err;
  } cases[] = {
      {nullptr, "binwise: RARE.001: no data file in this directory\n"},
      {"\"A TECHNICIAN   \",\"17  \",1,1,\"no\"\r\n\"AB-1\",\"A1\",5\r\n",
       "binwise: RARE.001: Input past end of file\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("RARE.001");
    if (c.file) writeFile("RARE.001", c.file);
    for (const Report& report : reports) {
      SCOPED_TRACE(report.name);
      CommandAnswer answer = report.call(printer, noTroubles);
      EXPECT_EQ(answer.status, 1);
      EXPECT_EQ(answer.out, "");
      EXPECT_EQ(answer.err, c.err);
    }
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_FALSE(printer.jobIsOpen);
  }
}

// An empty search would select everything by its empty beginning; the
// screen never takes one, and the command line refuses it before reading.
TEST_F(ReportCommandTest, EmptySearchIsAUsageError) {
  std::filesystem::remove("RARE.001");
  CommandAnswer reported = reportStock({.command = Command::reportStock, .operands = {""}});
  EXPECT_EQ(reported.status, 2);
  EXPECT_EQ(reported.out, "");
  EXPECT_EQ(reported.err.rfind("binwise: --report stock needs a search that is not empty (LIST for every part); "
                               "usage: binwise [",
                               0),
            0u)
      << reported.err;
  CommandAnswer printed = printStock({.command = Command::printStock, .operands = {""}}, printer, noTroubles);
  EXPECT_EQ(printed.status, 2);
  EXPECT_EQ(printed.err.rfind("binwise: --print stock needs a search that is not empty", 0), 0u) << printed.err;
  EXPECT_TRUE(printer.jobs.empty());
}

// A search that no part number or bin can hold would select nothing without
// saying why: one in another character set (Latin-1, from an older
// terminal), or with a character that code page 437 has no glyph for. Each
// is a usage error that names it, given before the data file is read.
TEST_F(ReportCommandTest, SearchNoItemCanHoldIsAUsageError) {
  std::filesystem::remove("RARE.001");
  const struct {
    std::string search;
    std::string problem;
  } cases[] = {
      {"\xC9TUI", "the search '\xC9TUI' is not UTF-8"},
      {"\xC3\x89TUI\xC3", "the search '\xC3\x89TUI\xC3' is not UTF-8"},  // cut short at its end
      {"AB-\xE2\x82\xAC",
       "the search 'AB-\xE2\x82\xAC' holds \"\xE2\x82\xAC\" (U+20AC), which is not in code page 437"},
      {"AB\t1", "the search 'AB?1' holds U+0009, which is not in code page 437"},
  };
  const struct {
    const char* option;
    std::function<CommandAnswer(const std::string&)> call;
  } commands[] = {
      {"--report stock",
       [](const std::string& search) { return reportStock({.command = Command::reportStock, .operands = {search}}); }},
      {"--print stock",
       [&](const std::string& search) {
         return printStock({.command = Command::printStock, .operands = {search}}, printer, noTroubles);
       }},
  };
  for (const auto& c : cases) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(command.option) + " " + c.search);
      CommandAnswer answer = command.call(c.search);
      EXPECT_EQ(answer.status, 2);
      EXPECT_EQ(answer.out, "");
      EXPECT_EQ(
          answer.err.rfind("binwise: " + std::string(command.option) + ": " + c.problem + "; usage: binwise [", 0), 0u)
          << answer.err;
    }
  }
  EXPECT_TRUE(printer.jobs.empty());
}

// A failed job is the command's failure: the printer's own words when it
// said why, else the failure's message; a note before it stays.
TEST_F(ReportCommandTest, FailedJobFailsWithWhatThePrinterSaid) {
  const struct {
    std::vector<std::string> troubles;
    std::string err;
  } cases[] = {
      {{}, "binwise: Device unavailable\n"},
      {{"Device unavailable: lp: no default destination", "Device unavailable: lp: see lpstat"},
       "binwise: Device unavailable: lp: no default destination\nbinwise: Device unavailable: lp: see lpstat\n"},
  };
  printer.failAfter = 100;
  printer.failMessage = "Device unavailable";
  for (const auto& c : cases) {
    for (const Report& report : reports) {
      if (!report.printing) continue;
      SCOPED_TRACE(report.name);
      OtherRun run;
      ASSERT_TRUE(run.lock());
      const int abandoned = printer.abandoned;
      CommandAnswer answer = report.call(printer, c.troubles);
      EXPECT_EQ(answer.status, 1);
      EXPECT_EQ(answer.out, "");
      EXPECT_EQ(answer.err, runNote + c.err);
      EXPECT_EQ(printer.abandoned, abandoned + 1);
      EXPECT_TRUE(printer.jobs.empty());
    }
  }
}

}  // namespace
