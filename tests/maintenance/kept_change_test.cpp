// Every change that the sections and the first-run set-up make is kept
// before the screen goes on: at every wait for a key the rescue file holds
// the table as it stands, and each change is described as the screens show it.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "maintenance/enter_delete_section.h"
#include "maintenance/update_section.h"
#include "store/change.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/first_run_setup.h"
#include "store/history.h"
#include "store/inventory_table.h"
#include "terminal/console.h"
#include "tests/support/fixtures.h"

namespace {

// The last line of text, line end included; "" when there is none.
std::string lastLine(const std::string& text) {
  if (text.empty()) return "";
  // The search starts before the final character, so the newline that ends the text is not taken
  // for the start of a line. In "a\nb\n" it starts at index 2, finds the newline at index 1, and
  // the result is "b\n". A text of one line has no earlier newline and comes back whole.
  const std::size_t start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

// The run holds the data file's lock, so its work goes to RARE.001.save;
// at every wait the test looks whether that file holds the table, and the
// history the last change made.
class KeptChange : public InWorkDirectory {
 protected:
  // The base set-up runs first because the lock and the file names below are relative to the
  // test's directory. The hook captures this, so its counters are those of the running test.
  void SetUp() override {
    InWorkDirectory::SetUp();
    ASSERT_EQ(lockDataFile("RARE.001"), LockOutcome::held);
    terminal.atWait = [this](const ScreenModel&) {
      ++waits;
      // The check works both ways: the rescue file must be there once a change has been kept since
      // keptBefore, and must not be there before that. Its content is read only after a change.
      const bool changed = changesKept() != keptBefore;
      if (changed != std::filesystem::exists("RARE.001.save") ||
          (changed && readFile("RARE.001.save") != dataFileContent())) {
        ++staleWaits;
      }
      // Some kinds have no history word. Sorting is one: after an entry and a sort, the history
      // still ends with the "entered" line, so there is no line to compare at that wait.
      const bool recorded = !historyWord(lastKeptChange().kind).empty();
      // The history is compared only at the first wait after a new change. If two changes fall
      // between two waits, only the later one is looked at here.
      if (changesKept() != keptAtLastWait && recorded &&
          lastLine(readFile("RARE.001.history")) != historyLine(lastKeptChange())) {
        // A wait that fails both checks counts twice, which does no harm because the tests only
        // compare the total with 0.
        ++staleWaits;
      }
      keptAtLastWait = changesKept();
    };
  }

  // The tests work with differences from a starting count, so changes kept earlier in the same
  // process do not matter.
  int keptBefore = changesKept();
  int keptAtLastWait = changesKept();
  int waits = 0;
  int staleWaits = 0;  // waits at which the rescue file did not hold the table, or the history the change
};

TEST_F(KeptChange, EachChangeIsOnTheDiskBeforeTheNextPrompt) {
  struct Case {
    const char* what;
    Screen (*section)();
    std::vector<Item> items;
    const char* keys;
    int changes;
    // Not looked at when changes is 0; those cases carry itemEntered only to fill the field.
    ChangeKind kind;  // of the last change
    std::string partNumber, bin, oldValue, newValue;
    std::string history;  // the history's last line after its time: the last change recorded; "" for none
  };
  // A change holds text fields at full width, 15 for a part number and 4 for a bin, while the
  // history drops the trailing blanks: "B1  " here is "B1" there.
  const std::string a1 = padded("A1", 15), b1 = "B1  ", b2 = "B2  ";
  const std::string washer = "have 5, want 10, price \"1.50\", description \"washer\"";
  const std::string defaultValues = "have 1, want 2, price \"1.00\", description \"part\"";
  // Each keys string answers the prompts in order, with \r ending an answer. The first two cases
  // differ by one empty answer, which ends the entering: Z9 then stands before A1, so the sort
  // moves them and makes a second change. Deleting A1 from A1, B2, C3 puts C3 in slot 1, ahead of
  // B2, and so needs a sort too, while deleting the last item does not.
  const Case cases[] = {
      {"an item entered",
       enterDeleteSection,
       {{"Z9"}},
       "1\rA1\rB7\r5\r10\r1.50\rwasher\r",
       1,
       ChangeKind::itemEntered,
       a1,
       "B7  ",
       "",
       washer,
       "entered\tA1\tB7\t\t" + washer},
      {"an item entered, then sorted",
       enterDeleteSection,
       {{"Z9"}},
       "1\rA1\rB7\r5\r10\r1.50\rwasher\r\r",
       2,
       ChangeKind::partNumberOrder,
       "",
       "",
       "",
       "",
       "entered\tA1\tB7\t\t" + washer},
      {"the last item deleted",
       enterDeleteSection,
       {{"A1"}, {"B2", "B2"}},
       "2\rB2\r",
       1,
       ChangeKind::itemDeleted,
       padded("B2", 15),
       b2,
       defaultValues,
       "",
       "deleted\tB2\tB2\t" + defaultValues + "\t"},
      {"an item deleted, the last moved into its place and sorted",
       enterDeleteSection,
       {{"A1"}, {"B2"}, {"C3"}},
       "2\rA1\r",
       2,
       ChangeKind::partNumberOrder,
       "",
       "",
       "",
       "",
       "deleted\tA1\tB1\t" + defaultValues + "\t"},
      {"the menu sorting items out of order",
       enterDeleteSection,
       {{"B2"}, {"A1"}},
       "3\r",
       1,
       ChangeKind::partNumberOrder,
       "",
       "",
       "",
       "",
       ""},
      {"the menu of a table in order",
       enterDeleteSection,
       {{"A1"}, {"B2"}},
       "3\r",
       0,
       ChangeKind::itemEntered,
       "",
       "",
       "",
       "",
       ""},
      {"a quantity on hand",
       updateSection,
       {{"A1"}},
       "1\rA1\r25\r\r5\r",
       1,
       ChangeKind::quantityOnHand,
       a1,
       b1,
       "1",
       "25",
       "have\tA1\tB1\t1\t25"},
      {"a bin",
       updateSection,
       {{"A1"}},
       "2\rA1\r1\rZZ\r5\r",
       1,
       ChangeKind::bin,
       a1,
       b1,
       b1,
       "ZZ  ",
       "bin\tA1\tB1\tB1\tZZ"},
      {"a wanted quantity",
       updateSection,
       {{"A1"}},
       "2\rA1\r2\r2.5\r5\r",
       1,
       ChangeKind::quantityWanted,
       a1,
       b1,
       "2",
       "2.5",
       "want\tA1\tB1\t2\t2.5"},
      {"a description",
       updateSection,
       {{"A1"}},
       "2\rA1\r3\rnew words\r5\r",
       1,
       ChangeKind::description,
       a1,
       b1,
       padded("part", 31),
       padded("new words", 31),
       "description\tA1\tB1\tpart\tnew words"},
      {"a price",
       updateSection,
       {{"A1"}},
       "2\rA1\r4\r9.99\r5\r",
       1,
       ChangeKind::price,
       a1,
       b1,
       padded("1.00", 8),
       padded("9.99", 8),
       "price\tA1\tB1\t1.00\t9.99"},
      {"no attribute chosen", updateSection, {{"A1"}}, "2\rA1\r5\r5\r", 0, ChangeKind::itemEntered, "", "", "", "", ""},
      {"the technician's number, after the name",
       updateSection,
       {},
       "3\rNEW NAME\r42\r\r",
       2,
       ChangeKind::technicianNumber,
       "",
       "",
       "17",
       "42",
       "number\t\t\t17\t42"},
      {"a part number",
       updateSection,
       {{"A1"}},
       "4\rA1\rA9\rn\rA1\rA9\ry\r5\r",
       1,
       ChangeKind::partNumber,
       a1,
       b1,
       a1,
       padded("A9", 15),
       "part-number\tA1\tB1\tA1\tA9"},
      {"the first run's number, after the name",
       firstRunSetup,
       {},
       "A NAME\r17\r",
       2,
       ChangeKind::technicianNumber,
       "",
       "",
       "",
       "17",
       "number\t\t\t\t17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A rescue file left by the previous case would count as stale at this case's first wait. The
    // history file is left in place and grows from case to case.
    std::filesystem::remove("RARE.001.save");
    resetProgramState();
    useTerminal(terminal);
    if (c.section != firstRunSetup) {  // a first run has no technician yet
      program.techName = "A TECHNICIAN";
      program.techNumber = "17";
    }
    listItems(c.items);
    // Taken after the items are listed, so that only what the section itself does is counted.
    keptBefore = changesKept();
    keptAtLastWait = keptBefore;
    staleWaits = 0;
    waits = 0;
    const std::string historyBefore = readFile("RARE.001.history");
    terminal.press(c.keys);
    const std::time_t before = std::time(nullptr);

    endingOf([&] { c.section(); });

    // Without a single wait the hook would never have run, and a staleWaits of 0 would prove
    // nothing.
    EXPECT_GT(waits, 0);
    EXPECT_EQ(staleWaits, 0);
    // An assertion rather than an expectation, because the checks below describe the last change
    // and mean nothing if the count is wrong.
    ASSERT_EQ(changesKept() - keptBefore, c.changes);
    const std::string history = readFile("RARE.001.history");
    if (c.history.empty()) {
      EXPECT_EQ(history, historyBefore) << "nothing recorded";
    } else {
      const std::string line = lastLine(history);
      // Drops the time, which ends at the first tab, and compares the rest with its line end, for
      // example "have\tA1\tB1\t1\t25\n".
      EXPECT_EQ(line.substr(line.find('\t') + 1), c.history + "\n");
    }
    // With no change made, lastKeptChange() would not describe anything this case did.
    if (c.changes == 0) continue;
    const Change& last = lastKeptChange();
    EXPECT_EQ(last.kind, c.kind);
    EXPECT_EQ(last.partNumber, c.partNumber);
    EXPECT_EQ(last.bin, c.bin);
    EXPECT_EQ(last.oldValue, c.oldValue);
    EXPECT_EQ(last.newValue, c.newValue);
    // Times are compared with both ends included, since a case can start and finish within the
    // same second.
    EXPECT_GE(last.time, before);
    EXPECT_LE(last.time, std::time(nullptr));
  }
}

// The name, kept on its own before the number is asked for.
TEST_F(KeptChange, TechniciansNameIsKeptBeforeTheNumberIsAsked) {
  for (bool firstRun : {true, false}) {
    SCOPED_TRACE(firstRun ? "first-run set-up" : "update section");
    std::filesystem::remove("RARE.001.save");
    resetProgramState();
    useTerminal(terminal);
    if (!firstRun) {
      program.techName = "OLD NAME";
      program.techNumber = "17";
    }
    // The first run asks for the name at once; the update section needs the menu answer 3 before
    // it. Neither script answers the number prompt.
    terminal.press(firstRun ? "A NAME\r" : "3\rA NAME\r");
    keptBefore = changesKept();
    // The keys run out at the number prompt, so the hook has already seen that wait with the name
    // as the only change.
    EXPECT_RUNS_OUT_OF_KEYS(firstRun ? firstRunSetup() : updateSection());
    EXPECT_EQ(staleWaits, 0);
    ASSERT_EQ(changesKept() - keptBefore, 1);
    EXPECT_EQ(lastKeptChange().kind, ChangeKind::technicianName);
    EXPECT_EQ(lastKeptChange().oldValue, firstRun ? "" : "OLD NAME");
    EXPECT_EQ(lastKeptChange().newValue, "A NAME");
    // The first 23 characters are a quote, the name at 15, the three characters "," between the
    // fields, and the number at 4: 1 + 15 + 3 + 4. The number is still the old one, or four blanks
    // on a first run.
    EXPECT_EQ(readFile("RARE.001.save").substr(0, 23),
              "\"A NAME         \",\"" + std::string(firstRun ? "    " : "17  "));
  }
}

}  // namespace
