// binwise --history in the program itself: a history written by hand, as
// runs and commands and an editor leave one, listed for each kind of search
// with each change's state; no history, one that is not a file, an empty
// search.

#include "app/history_command.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Saved changes, a rename, an import, a change kept aside, a line an editor
// left, a count, and two changes of a run not saved yet.
const std::string handWritten =
    "2026-12-24T09:00:00+01:00\tname\t\t\t\tA TECHNICIAN\n"
    "2026-12-24T09:00:01+01:00\tnumber\t\t\t\t17\n"
    "2026-12-24T09:01:00+01:00\tentered\tAB-1234\tA12\t\thave 5, want 10, price \"12.50\", description \"DRUM UNIT\"\n"
    "2026-12-24T09:02:00+01:00\tentered\tAB-2\tB12C\t\thave 1, want 2, price \"3\", description \"BELT\"\n"
    "2026-12-24T09:03:00+01:00\tentered\tXAB-1\tA1\t\thave 0, want 1, price \"\", description \"\"\n"
    "2026-12-24T09:04:00+01:00\tsaved\t\t\t\t\n"
    "2026-12-24T10:00:00+01:00\tbin\tAB-2\tB12C\tB12C\tC7\n"
    "2026-12-24T10:01:00+01:00\tpart-number\tXAB-1\tA1\tXAB-1\tAB-9\n"
    "2026-12-24T10:01:30+01:00\thave\tab-1\tA1\t1\t2\n"
    "2026-12-24T10:02:00+01:00\timport\t\t\t\t3 items from parts.csv\n"
    "2026-12-24T10:02:00+01:00\tsaved\t\t\t\t\n"
    "2026-12-25T08:00:00+01:00\thave\tAB-1234\tA12\t5\t4\n"
    "AB-1234 had 4 here, said the technician\n"
    "2026-12-25T08:05:00+01:00\tnot-saved\t\t\t\tkept aside as RARE.001.2026-12-25-0805.save\n"
    "2026-12-25T09:00:00+01:00\tcount\tAB-1234\tA12\t5\t3\n"
    "2026-12-25T09:00:00+01:00\tsaved\t\t\t\t\n"
    "2026-12-25T10:00:00+01:00\tdescription\tC7-P\xC3\xA9\tC7\tOLD\tNEW\n"
    "2026-12-25T10:00:05+01:00\tdelivery\tAB-2\tC7\t1\t11\n";

// Each line as --history lists it.
const std::string name = "2026-12-24 09:00  name                                \"\" -> \"A TECHNICIAN\"\n";
const std::string number = "2026-12-24 09:00  number                              \"\" -> \"17\"\n";
const std::string drumEntered =
    "2026-12-24 09:01  entered      AB-1234          A12   have 5, want 10, price \"12.50\", description \"DRUM "
    "UNIT\"\n";
const std::string beltEntered =
    "2026-12-24 09:02  entered      AB-2             B12C  have 1, want 2, price \"3\", description \"BELT\"\n";
const std::string xabEntered =
    "2026-12-24 09:03  entered      XAB-1            A1    have 0, want 1, price \"\", description \"\"\n";
const std::string beltMoved = "2026-12-24 10:00  bin          AB-2             B12C  \"B12C\" -> \"C7\"\n";
const std::string xabRenamed = "2026-12-24 10:01  part-number  XAB-1            A1    \"XAB-1\" -> \"AB-9\"\n";
const std::string lowerCase = "2026-12-24 10:01  have         ab-1             A1    1 -> 2\n";
const std::string imported = "2026-12-24 10:02  import                              3 items from parts.csv\n";
const std::string drumKeptAside =
    "2026-12-25 08:00  have         AB-1234          A12   5 -> 4  (not saved: kept aside as "
    "RARE.001.2026-12-25-0805.save)\n";
const std::string damaged = "(damaged line 13)\n";
const std::string drumCounted = "2026-12-25 09:00  count        AB-1234          A12   5 -> 3\n";
const std::string pedescribed =
    "2026-12-25 10:00  description  C7-P\xC3\xA9            C7    \"OLD\" -> \"NEW\"  (not saved yet)\n";
const std::string beltDelivered = "2026-12-25 10:00  delivery     AB-2             C7    1 -> 11  (not saved yet)\n";

class HistoryCommand : public InWorkDirectory {
 protected:
  // The answer to --history with the operands, and what it wrote in out.
  CommandAnswer listed(const std::vector<std::string>& operands, std::string& out) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    const CommandAnswer answer = showHistory({.command = Command::showHistory, .operands = operands}, stream);
    std::fclose(stream);
    out.assign(buffer, size);
    std::free(buffer);
    return answer;
  }
};

TEST_F(HistoryCommand, ListsTheChangesOfWhatTheSearchSelectsWithTheirState) {
  writeFile("RARE.001.history", handWritten);
  const std::string everything = name + number + drumEntered + beltEntered + xabEntered + beltMoved + xabRenamed +
                                 lowerCase + imported + drumKeptAside + damaged + drumCounted + pedescribed +
                                 beltDelivered;
  const struct {
    const char* what;
    std::vector<std::string> operands;
    std::string out;
  } cases[] = {
      {"no search: every line", {}, everything},
      {"LIST", {"LIST"}, everything},
      {"list", {"list"}, everything},
      // A rename is found by the new part number as by the old; an import
      // and a damaged line concern every item.
      {"the beginning of part numbers",
       {"AB"},
       drumEntered + beltEntered + beltMoved + xabRenamed + imported + drumKeptAside + damaged + drumCounted +
           beltDelivered},
      {"a whole part number", {"AB-1234"}, drumEntered + imported + drumKeptAside + damaged + drumCounted},
      {"the old part number", {"XAB-1"}, xabEntered + xabRenamed + imported + damaged},
      {"a whole bin, the old one of a move", {"B12C"}, beltEntered + beltMoved + imported + damaged},
      {"a whole bin with its blanks, the new one of a move",
       {"C7  "},
       beltMoved + imported + damaged + pedescribed + beltDelivered},
      {"a bin without its blanks: only as a part number's beginning", {"C7"}, imported + damaged + pedescribed},
      {"letter case counts", {"ab"}, lowerCase + imported + damaged},
      {"List is no keyword", {"List"}, imported + damaged},
      {"one character too many", {"AB-12345"}, imported + damaged},
      // Typed in UTF-8, as the history keeps the part number.
      {"a letter beyond ASCII", {"C7-P\xC3\xA9"}, imported + damaged + pedescribed},
      {"the same letter in capitals", {"C7-P\xC3\x89"}, imported + damaged},
  };
  for (const auto& c : cases) {
    std::string out;
    const CommandAnswer answer = listed(c.operands, out);
    EXPECT_EQ(answer.status, 0) << c.what;
    EXPECT_EQ(answer.err, "") << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
}

// Read without the lock: a run that holds the data file does not stop it,
// and its changes show as not saved yet.
TEST_F(HistoryCommand, ReadsWhileARunHoldsTheDataFile) {
  writeFile("RARE.001.history", handWritten);
  OtherRun run;
  std::string out;
  EXPECT_EQ(listed({"AB-2"}, out).status, 0);
  EXPECT_EQ(out, beltEntered + beltMoved + imported + damaged + beltDelivered);
}

TEST_F(HistoryCommand, NoHistoryAnotherFileOrAnEmptySearch) {
  std::string out;
  CommandAnswer answer = listed({}, out);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.err, "binwise: RARE.001.history: no change recorded yet\n");
  EXPECT_EQ(out, "");
  EXPECT_FALSE(fs::exists("RARE.001.history"));

  writeFile("elsewhere", handWritten);
  fs::create_symlink("elsewhere", "RARE.001.history");
  answer = listed({}, out);
  EXPECT_EQ(answer.status, 1);
  EXPECT_EQ(answer.err, "binwise: RARE.001.history: it is a symbolic link\n");
  EXPECT_EQ(out, "");
  fs::remove("RARE.001.history");

  fs::create_directory("RARE.001.history");
  answer = listed({}, out);
  EXPECT_EQ(answer.status, 1);
  EXPECT_EQ(answer.err, "binwise: RARE.001.history: it is not a file\n");
  fs::remove("RARE.001.history");

  writeFile("RARE.001.history", handWritten);
  answer = listed({""}, out);
  EXPECT_EQ(answer.status, 2);
  EXPECT_EQ(answer.err.rfind("binwise: --history needs a search that is not empty (LIST for every part); usage: ", 0),
            0u)
      << answer.err;
  EXPECT_EQ(out, "");
}

// As for the stock report: a search no part number can hold is refused,
// named, before the history is read.
TEST_F(HistoryCommand, SearchNoPartCanHoldIsAUsageError) {
  const struct {
    std::string search;
    std::string problem;
  } cases[] = {
      {"C7-P\xE9", "the search 'C7-P\xE9' is not UTF-8"},
      {"C7-\xE2\x82\xAC",
       "the search 'C7-\xE2\x82\xAC' holds \"\xE2\x82\xAC\" (U+20AC), which is not in code page 437"},
  };
  for (const auto& c : cases) {
    std::string out;
    const CommandAnswer answer = listed({c.search}, out);
    EXPECT_EQ(answer.status, 2) << c.search;
    EXPECT_EQ(answer.err.rfind("binwise: --history: " + c.problem + "; usage: binwise [", 0), 0u) << answer.err;
    EXPECT_EQ(out, "");
  }
}

}  // namespace
