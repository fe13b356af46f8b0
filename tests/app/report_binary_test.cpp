// binwise --report and binwise --print through the built program, as a shell
// or cron runs them: no terminal, standard input from /dev/null, TERM unset;
// printing through a stand-in `lp` found first on the PATH, which keeps each
// job and its arguments. What the reports hold is tested on the commands
// themselves (report_command_test.cpp); here the program gives the same.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/report_command.h"
#include "reports/stock_report.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/printer.h"
#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;

const char* const dataFile =
    "\"A TECHNICIAN   \",\"17  \",3,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",5,10.0,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"CD-5           \",\"B3  \",7,7,\"BELT \x82\xEA\x07\r                      \",\"3.10    \"\r\n"
    "\"XY-9           \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

// No item below its wanted quantity.
const char* const nothingShort =
    "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",10,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"XY-9           \",\"B3  \",3,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

const char* const runNote =
    "binwise: RARE.001: a run of binwise is using this data file; what it has not saved yet is not in this report\n";

// The restocking report of the data file in the current directory, as the
// command gives it in the test's own process.
std::string restockingReport() {
  CommandAnswer answer = reportRestock();
  EXPECT_EQ(answer.status, 0) << answer.err;
  EXPECT_NE(answer.out.find("FUSER LAMP"), std::string::npos) << answer.out;
  return answer.out;
}

// The lines of text, each without its LF; the last must have one.
std::vector<std::string> linesOf(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

// The program runs in the test's directory, its output in a scratch one,
// with bin/ (the stand-in lp's) first on its PATH.
class ReportBinaryTest : public WithScratchDirectory {
 protected:
  void SetUp() override {
    WithScratchDirectory::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directory(scratch / "bin");
    writeFile("RARE.001", dataFile);
  }

  // Installs the stand-in lp, running body under /bin/sh with D the scratch
  // directory.
  void standIn(const std::string& body) {
    writeFile(scratch / "bin" / "lp", "#!/bin/sh\nPATH=/usr/bin:/bin\nD='" + scratch.string() + "'\n" + body + "\n");
    fs::permissions(scratch / "bin" / "lp", fs::perms::owner_all);
  }
  // The stand-in lp that keeps the job in D/job and its arguments in D/args.
  void keepingLp() { standIn("echo \"$*\" > \"$D/args\"; cat > \"$D/job\""); }

  // The program with arguments, after the shell words before (variables),
  // with bin/ before path on its PATH.
  ProgramRun run(const std::vector<std::string>& arguments, const std::string& before = "",
                 const std::string& path = ":/usr/bin:/bin") {
    std::vector<std::string> shell = {
        "-c", before + " PATH='" + (scratch / "bin").string() + path + "' exec \"$0\" \"$@\"", BINWISE_BINARY};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", shell, directory, scratch);
  }
};

// For cron: the restocking report is mailed only when something must be
// ordered, since nothing at all is written otherwise.
TEST_F(ReportBinaryTest, RestockReportFromCronIsSilentWhenNothingIsShort) {
  ProgramRun shortOfParts = run({"--report", "restock"});
  EXPECT_EQ(shortOfParts.status, 0);
  EXPECT_EQ(shortOfParts.err, "");
  EXPECT_EQ(shortOfParts.out, restockingReport());

  writeFile("RARE.001", nothingShort);
  ProgramRun nothing = run({"--report", "restock"});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_EQ(nothing.out, "");
  EXPECT_EQ(nothing.err, "");
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"}) << "a report writes no file";
}

// Every kind of content in a full table: the report on standard output is
// the printed job line for line, as UTF-8 lines without CR or trailing blanks.
TEST_F(ReportBinaryTest, StockReportOfAFullTableIsThePrintedJobLineForLine) {
  fillEveryKindOfItem(tableCapacity);
  saveDataFile();
  resetProgramState();
  ASSERT_TRUE(loadDataFile());  // the table as the file keeps it
  printStockHardCopy("LIST");
  ASSERT_EQ(printer.jobs.size(), 1u);
  const std::vector<std::string> printed = linesOf(printer.jobs[0], "\r\n");

  ProgramRun report = run({"--report", "stock"});
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.err, "");
  const std::vector<std::string> lines = linesOf(report.out);
  ASSERT_EQ(lines.size(), printed.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string expected = printed[i];
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    ASSERT_EQ(lines[i], expected) << "line " << i + 1;
  }
  EXPECT_GE(lines.size(), 4u + tableCapacity);
  EXPECT_EQ(report.out.find('\r'), std::string::npos);
}

// The search as a shell in a UTF-8 locale passes it: letters beyond ASCII
// select the part numbers that hold their code page 437 bytes; a search in
// another character set is a usage error that names it.
TEST_F(ReportBinaryTest, SearchInUtf8SelectsTheCodePage437PartNumbers) {
  writeFile("RARE.001",
            "\"A TECHNICIAN   \",\"17  \",3,1,\"no                             \",\"no      \"\r\n"
            "\"\x90TUI-\xAB        \",\"A12 \",5,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
            "\"ETUI-1         \",\"B3  \",7,7,\"BELT                           \",\"3.10    \"\r\n"
            "\"\x90TUI-2        \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"7       \"\r\n");
  ProgramRun report = run({"--report", "stock", "\xC3\x89TUI-"});
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.err, "");
  const std::vector<std::string> lines = linesOf(report.out);
  ASSERT_EQ(lines.size(), 6u) << report.out;
  EXPECT_EQ(lines[4], "\xC3\x89TUI-\xC2\xBD           A12    5    10   12.50     DRUM UNIT");
  EXPECT_EQ(lines[5], "\xC3\x89TUI-2           B3     0    2.5   7         FUSER LAMP");

  ProgramRun latin1 = run({"--report", "stock", "\xC9TUI-"});
  EXPECT_EQ(latin1.status, 2);
  EXPECT_EQ(latin1.out, "");
  EXPECT_EQ(latin1.err.rfind("binwise: --report stock: the search '\xC9TUI-' is not UTF-8; usage: binwise [", 0), 0u)
      << latin1.err;
}

TEST_F(ReportBinaryTest, PrintHandsTheJobToLpAsTheScreensDo) {
  const struct {
    const char* variables;  // before the program on the shell's line
    std::string belt;       // how "BELT " and the bytes 82 EA 07 0D print
  } cases[] = {
      {"", "BELT \u00E9\u03A9\u2022\u266A"},
      {"BINWISE_PRINTER_CHARSET=cp437", "BELT \x82\xEA??"},
  };
  keepingLp();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variables);
    ProgramRun printed = run({"--print", "stock", "B3  "}, c.variables);
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err, "");
    EXPECT_EQ(readFile(scratch / "args"), "-t Binwise stock report\n");
    EXPECT_EQ(readFile(scratch / "job"), dateText() +
                                             "         inventory listing\r\n"
                                             "A TECHNICIAN            17  \r\n"
                                             "PART#         BIN# HAVE WANT PRICE           DESCRIPTION\r\n"
                                             "\r\n"
                                             "CD-5             B3     7    7   3.10      " +
                                             c.belt +
                                             "                      \r\n"
                                             "XY-9             B3     0    2.5   7         FUSER LAMP                "
                                             "     \r\n");
  }
  ProgramRun restock = run({"--print", "restock"});
  EXPECT_EQ(restock.status, 0);
  EXPECT_EQ(restock.err, "");
  EXPECT_EQ(readFile(scratch / "args"), "-t Binwise restocking report\n");
  EXPECT_EQ(linesOf(readFile(scratch / "job"), "\r\n").size(), 7u);
}

TEST_F(ReportBinaryTest, LpThatFailsIsStatus1WithLpsReason) {
  const struct {
    const char* lp;  // the stand-in's body, or none on the PATH
    const char* err;
  } cases[] = {
      {"cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1",
       "binwise: Device unavailable: lp: Error - No default destination.\n"},
      {"exit 1", "binwise: Device unavailable\n"},
      {nullptr, "binwise: Device unavailable: lp: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lp ? c.lp : "no lp");
    fs::remove(scratch / "bin" / "lp");
    if (c.lp) standIn(c.lp);
    for (const char* report : {"stock", "restock"}) {
      // Only bin/ on the PATH, so that no lp of the system's is found.
      ProgramRun printed = run({"--print", report}, "", "");
      EXPECT_EQ(printed.status, 1) << report;
      EXPECT_EQ(printed.out, "") << report;
      EXPECT_EQ(printed.err, c.err) << report;
    }
  }
}

TEST_F(ReportBinaryTest, PrintRestockWithNothingToOrderStartsNoJob) {
  writeFile("RARE.001", nothingShort);
  standIn("touch \"$D/started\"; cat > /dev/null");
  ProgramRun printed = run({"--print", "restock"});
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "binwise: RARE.001: no item is below its wanted quantity; nothing printed\n");
  EXPECT_FALSE(fs::exists(scratch / "started"));
}

// A report stopped while lp still holds its job takes the job back: no part
// of it is printed.
TEST_F(ReportBinaryTest, TerminatedWhileLpHoldsTheJobPrintsNothing) {
  standIn("touch \"$D/started\"; sleep 10; cat > \"$D/job\"");
  const std::string script = "PATH='" + (scratch / "bin").string() +
                             ":/usr/bin:/bin' \"$0\" --print stock & pid=$!; i=0; "
                             "while [ ! -e '" +
                             (scratch / "started").string() +
                             "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; "
                             "kill -TERM $pid; wait $pid; echo $? > '" +
                             (scratch / "status").string() + "'";
  ProgramRun ran = runProgram("/bin/sh", {"-c", script, BINWISE_BINARY}, directory, scratch);
  ASSERT_TRUE(fs::exists(scratch / "started")) << ran.err;
  EXPECT_EQ(readFile(scratch / "status"), "143\n");
  EXPECT_EQ(ran.err, "binwise: Terminated\n");
  EXPECT_FALSE(fs::exists(scratch / "job"));
}

// While a run holds the data file the reports come from the file on disk
// and say so; the run goes on undisturbed.
TEST_F(ReportBinaryTest, ReportsBesideARunSaySoAndLeaveTheRunAlone) {
  keepingLp();
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", BINWISE_BINARY, (scratch / "run-err").string()};
  options.directory = directory.string();
  PtySession session(options);
  ASSERT_TRUE(session.waitFor("push a key"));

  ProgramRun report = run({"--report", "restock"});
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.err, runNote);
  EXPECT_EQ(report.out, restockingReport());
  ProgramRun printed = run({"--print", "stock", "AB"});
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.err, runNote);
  EXPECT_NE(readFile(scratch / "job").find("AB-1234"), std::string::npos);

  session.send("\r");
  ASSERT_TRUE(session.waitFor("             enter number?"));
  session.send("6\r");
  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_EQ(readFile(scratch / "run-err"), "");

  ProgramRun after = run({"--report", "restock"});
  EXPECT_EQ(after.err, "") << "no note once the run has quit";
}

TEST_F(ReportBinaryTest, NoDataFileIsStatus1AndMakesNone) {
  fs::remove("RARE.001");
  keepingLp();
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--report", "stock"}, {"--report", "restock"}, {"--print", "stock", "AB"}, {"--print", "restock"}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    ProgramRun ran = run(arguments);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "binwise: RARE.001: no data file in this directory\n");
  }
  EXPECT_TRUE(directoryNames().empty());
  EXPECT_FALSE(fs::exists(scratch / "job"));
}

}  // namespace
