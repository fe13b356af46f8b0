// The history through the built program without a terminal: what the
// commands that change the data file record, and binwise --history on a
// history of any size, within a fixed amount of memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"

namespace {

// The program's directory is the test's own; its standard output and error
// go to files in the scratch directory beside it.
class HistoryBinary : public WithScratchDirectory {
 protected:
  ProgramRun run(const std::vector<std::string>& arguments) {
    return runProgram(BINWISE_BINARY, arguments, directory, scratch);
  }

  // --history's lines for search, each without its date and time.
  std::vector<std::string> listing(const std::string& search = "LIST") {
    const ProgramRun ran = run({"--history", search});
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < ran.out.size();) {
      const std::size_t end = ran.out.find('\n', start);
      lines.push_back(ran.out.substr(start + 18, end - start - 18));
      start = end + 1;
    }
    return lines;
  }
};

// An import, a count and a delivery: each recorded once the data file holds
// it, saved; a count that changes nothing, or one refused, records nothing.
TEST_F(HistoryBinary, CommandsRecordWhatTheySaved) {
  writeFile("RARE.001", exampleFile);
  writeFile("parts.csv", "Part number,Bin,Have,Want\r\nAB-1234,A12,5,10\r\nXY-9,B3,0,2.5\r\nNEW-1,A1,1,2\r\n");
  writeFile("count.csv", "Part number,Have\r\nAB-1234,4\r\nXY-9,0\r\n");
  writeFile("bad.csv", "Part number,Have\r\nAB-1234,x\r\n");
  writeFile("delivery.csv", "Part number,Received\r\nAB-1234,6\r\nNEW-1,0.5\r\n");
  for (const std::vector<std::string>& command : {std::vector<std::string>{"--import", "parts.csv"},
                                                  {"--count", "count.csv"},
                                                  {"--count", "count.csv"},
                                                  {"--count", "bad.csv"},
                                                  {"--receive", "delivery.csv"}}) {
    const ProgramRun ran = run(command);
    EXPECT_EQ(ran.status, command[1] == "bad.csv" ? 1 : 0) << command[0] << " " << command[1] << ": " << ran.err;
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{
                           "import                              3 items from parts.csv",
                           "count        AB-1234          A12   5 -> 4",
                           "delivery     AB-1234          A12   4 -> 10",
                           "delivery     NEW-1            A1    1 -> 1.5",
                       }));
  EXPECT_EQ(listing("NEW"), (std::vector<std::string>{"import                              3 items from parts.csv",
                                                      "delivery     NEW-1            A1    1 -> 1.5"}));
}

// Read a line at a time with one reader ahead for the marks: a long history
// whose one mark is its last line, and a file that is one line, take no
// more memory than a short one.
TEST_F(HistoryBinary, HistoryOfAnySizeIsListedWithinItsMemory) {
  const std::string change = "2026-12-25T10:41:07+01:00\thave\tAB-1\tA1\t1\t2\n";
  const std::size_t changes = 600'000;
  std::string history;
  history.reserve(change.size() * changes + 64);
  for (std::size_t i = 0; i < changes; ++i) history += change;
  history += "2026-12-25T10:41:08+01:00\tsaved\t\t\t\t\n";
  const struct {
    const char* what;
    std::string file;
    std::size_t lines;
    std::string last;
  } cases[] = {
      {"600,000 changes, the one mark at the end", history, changes,
       "2026-12-25 10:41  have         AB-1             A1    1 -> 2\n"},
      {"one line of 32 MB", std::string(32'000'000, 'x'), 1, "(damaged line 1)\n"},
  };
  for (const auto& c : cases) {
    writeFile("RARE.001.history", c.file);
    long peakKiB = 0;
    const ProgramRun ran =
        runWithinMemory(PEAK_MEMORY, BINWISE_BINARY, "exec \"$0\" --history", "", directory, scratch, peakKiB);
    EXPECT_EQ(ran.status, 0) << c.what << ": " << ran.err;
    EXPECT_EQ(ran.err, "") << c.what;
    EXPECT_EQ(static_cast<std::size_t>(std::count(ran.out.begin(), ran.out.end(), '\n')), c.lines) << c.what;
    EXPECT_TRUE(ran.out.ends_with(c.last)) << c.what;
    expectWithinMemoryLimit(peakKiB, c.what);
  }
}

}  // namespace
