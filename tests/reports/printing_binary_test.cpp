// The program itself, on a pseudo-terminal, printing through a stand-in `lp`
// found first on the PATH, which keeps each job and its arguments.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "terminal/printer.h"
#include "tests/support/fixtures.h"
#include "tests/support/pty_session.h"

namespace fs = std::filesystem;

namespace {

const char* const dataFile =
    "\"A TECHNICIAN   \",\"17  \",3,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",5,10.0,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"CD-5           \",\"B3  \",7,7,\"BELT \x82\xEA\x07\r                      \",\"3.10    \"\r\n"
    "\"XY-9           \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

class PrintingBinaryTest : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    fs::create_directory("bin");
    writeFile("RARE.001", dataFile);
  }

  // Installs the stand-in lp, running body under /bin/sh.
  void standIn(const std::string& body) {
    writeFile("bin/lp", "#!/bin/sh\nPATH=/usr/bin:/bin\nD='" + directory.string() + "'\n" + body + "\n");
    fs::permissions("bin/lp", fs::perms::owner_all);
  }

  // The program with its standard error sent to the file "err".
  PtyOptions options() {
    PtyOptions o;
    o.argv = {"/bin/sh", "-c", "exec \"$0\" 2>err", BINWISE_BINARY};
    o.directory = directory.string();
    o.environment = {"PATH=" + (directory / "bin").string() + ":/usr/bin:/bin"};
    return o;
  }

  // From the welcome screen to the main menu's entry with choice typed in it.
  void choose(PtySession& s, const std::string& choice) {
    ASSERT_TRUE(s.waitFor("enter number?")) << s.screenText();
    s.send(choice + "\r");
  }

  // From the start to the report of a restocking report that lp fails.
  void printRestockingToAFailure(PtySession& s) {
    for (const auto& [prompt, keys] :
         {std::pair{"push a key", "\r"}, {"enter number?", "4\r"}, {"printer ready?", "y\r"}}) {
      ASSERT_TRUE(s.waitFor(prompt)) << s.screenText();
      s.send(keys);
    }
    ASSERT_TRUE(s.waitFor("Hit any key to return to main menu")) << s.screenText();
  }

  // From the failure's report back to the main menu, and quit.
  void dismissAndQuit(PtySession& s) {
    s.pump(1000);  // keys typed during the report's brief delay are thrown away
    s.send("\r");
    ASSERT_TRUE(s.waitFor("MAIN MENU")) << s.screenText();
    choose(s, "6");
    EXPECT_EQ(s.waitExit(), 0);
  }
};

// Each report is a job of its own title; the data's code page 437 bytes go
// as UTF-8 glyphs (a control byte too), or as they are for a raw queue.
TEST_F(PrintingBinaryTest, BothReportsReachLpAsTheirExactBytesUnderTheirTitles) {
  struct Case {
    const char* charset;  // BINWISE_PRINTER_CHARSET, or none
    std::string belt;     // how "BELT " and the bytes 82 EA 07 0D print
  };
  for (const Case& c : {Case{nullptr, "BELT \u00E9\u03A9\u2022\u266A"}, Case{"CP437", "BELT \x82\xEA??"}}) {
    SCOPED_TRACE(c.charset ? c.charset : "no charset");
    for (const char* job : {"job1", "job2", "job3"}) fs::remove(job);
    writeFile("RARE.001", dataFile);
    standIn("i=1; while [ -e \"$D/job$i\" ]; do i=$((i+1)); done; cat > \"$D/job$i\"; echo \"$#:$*\" > \"$D/args$i\"");
    PtyOptions o = options();
    if (c.charset) o.environment.push_back(std::string("BINWISE_PRINTER_CHARSET=") + c.charset);
    PtySession s(o);
    ASSERT_TRUE(s.waitFor("push a key")) << s.screenText();
    s.send("\r");

    choose(s, "1");
    ASSERT_TRUE(s.waitFor("enter number please?")) << s.screenText();
    s.send("list\r");
    ASSERT_TRUE(s.waitFor("want a hard copy of this list y or n")) << s.screenText();
    s.send("y");
    ASSERT_TRUE(s.waitFor("there is  3  items to print")) << s.screenText();
    s.send("\r");

    choose(s, "4");
    ASSERT_TRUE(s.waitFor(" 2 items need restocking, printer ready?")) << s.screenText();
    s.send("y\r");
    ASSERT_TRUE(s.waitFor("MAIN MENU")) << s.screenText();
    choose(s, "6");
    EXPECT_EQ(s.waitExit(), 0);

    const std::string date = dateText();
    EXPECT_EQ(readFile("job1"), date +
                                    "         inventory listing\r\n"
                                    "A TECHNICIAN            17  \r\n"
                                    "PART#         BIN# HAVE WANT PRICE           DESCRIPTION\r\n"
                                    "\r\n"
                                    "AB-1234          A12    5    10   12.50     DRUM UNIT                      \r\n"
                                    "CD-5             B3     7    7   3.10      " +
                                    c.belt +
                                    "                      \r\n"
                                    "XY-9             B3     0    2.5   7         FUSER LAMP                     \r\n");
    const std::string indent(35, ' ');
    EXPECT_EQ(readFile("job2"), date +
                                    "         please restock these items for \r\n"
                                    "A TECHNICIAN     tech 17  \r\n"
                                    "PART#          BIN# HAVE  WANT NEED PRICE          DESCRIPTION\r\n"
                                    "AB-1234        A12    5      10    5 \r\n" +
                                    indent +
                                    "12.50        DRUM UNIT                      \r\n"
                                    "XY-9           B3     0      2.5    2 \r\n" +
                                    indent + "7            FUSER LAMP                     \r\n");
    EXPECT_FALSE(fs::exists("job3"));
    EXPECT_EQ(readFile("args1"), "2:-t Binwise stock report\n");
    EXPECT_EQ(readFile("args2"), "2:-t Binwise restocking report\n");
    EXPECT_EQ(readFile("err"), "");
  }
}

TEST_F(PrintingBinaryTest, RefusingLpLeadsBackToTheMainMenuAndQuitStillSaves) {
  standIn("cat > /dev/null; echo 'lp: no default destination' >&2; exit 1");
  PtySession s(options());
  ASSERT_NO_FATAL_FAILURE(printRestockingToAFailure(s));
  EXPECT_NE(s.screenText().find("Device unavailable\nlp: no default destination\n"), std::string::npos)
      << s.screenText();
  ASSERT_NO_FATAL_FAILURE(dismissAndQuit(s));
  // What lp said is told once the terminal is given back.
  EXPECT_EQ(readFile("err"), "binwise: Device unavailable: lp: no default destination\n");

  // Written anew at quit: the want of 10.0 comes back in the file's own form.
  std::string saved = readFile("RARE.001");
  EXPECT_NE(saved.find("\"A12 \",5,10,"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("10.0"), std::string::npos) << saved;
}

// The screen is all the technician sees while the program runs: lp's first
// line about the failed job stands under the message, safe to show and one
// line of the screen at most; standard error tells every line in full once
// the terminal is given back. Without a word from lp the report is as ever.
TEST_F(PrintingBinaryTest, FailureReportShowsLpsFirstLineUnderTheMessage) {
  const std::string said =
      "lp: \033[2Jqueue \"office\" is paused and rejects jobs until the paper tray on the top floor is filled again";
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> report;  // the lines from the message to the invitation
    std::string err;
  } cases[] = {
      {"a reason",
       "cat > /dev/null; printf '\\n" + said + "  \\r\\nsecond line\\n' >&2; exit 1",
       {"Device unavailable", ("lp: ?[2J" + said.substr(8)).substr(0, 80), "", "Hit any key to return to main menu"},
       "binwise: Device unavailable: lp: ?[2J" + said.substr(8) + "\nbinwise: Device unavailable: second line\n"},
      {"no reason", "cat > /dev/null; exit 1", {"Device unavailable", "", "Hit any key to return to main menu"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("RARE.001", dataFile);
    standIn(c.body);
    PtySession s(options());
    ASSERT_NO_FATAL_FAILURE(printRestockingToAFailure(s));
    int row = 1;
    while (row <= 24 && s.line(row) != "Device unavailable") ++row;
    std::vector<std::string> report;
    for (std::size_t i = 0; i < c.report.size(); ++i) report.push_back(s.line(row + static_cast<int>(i)));
    EXPECT_EQ(report, c.report) << s.screenText();
    EXPECT_EQ(s.cursorRow(), row + static_cast<int>(c.report.size()) - 1);
    ASSERT_NO_FATAL_FAILURE(dismissAndQuit(s));
    EXPECT_EQ(readFile("err"), c.err);
  }
}

}  // namespace
