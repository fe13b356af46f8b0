// The expectations on how a call ends must fail, and say how it ended
// instead, whenever it ends any other way: every test that uses them rests
// on that.

#include "tests/support/fixtures.h"

#include <gtest/gtest-spi.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "terminal/console.h"
#include "terminal/printer.h"
#include "terminal/run_ending.h"

namespace {

// One way to end that EXPECT_FAILURE with "Overflow" must refuse, and how the refusal must word
// it.
struct WrongEnding {
  const char* what;
  std::function<void()> call;
  const char* reported;  // part of the failure message
};

// Two rows come close on purpose: "Overflow " differs from the wanted message by one trailing
// blank, and the PrinterFailure carries the right message but is of the wrong kind.
const WrongEnding wrongEndings[] = {
    {"returns", [] {}, "Actual: it returns"},
    {"another message", [] { throw RunFailure{"Overflow "}; }, "Actual: it throws RunFailure \"Overflow \""},
    {"printer failure", [] { throw PrinterFailure{"Overflow"}; }, "Actual: it throws PrinterFailure \"Overflow\""},
    {"break", [] { throw RunBreak{}; }, "Actual: it throws RunBreak"},
    {"keys used up", [] { throw RunInterrupted{0}; }, "Actual: it waits for a key once the script is used up"},
    {"ending signal", [] { throw RunInterrupted{15}; }, "Actual: it throws RunInterrupted with signal 15"},
    {"other exception", [] { throw std::runtime_error("odd"); }, "Actual: it throws another exception: odd"},
};

TEST(ExpectFailure, TakesOnlyARunFailureOfExactlyTheMessage) {
  EXPECT_FAILURE(throw RunFailure{"Overflow"}, "Overflow");
  for (const WrongEnding& c : wrongEndings) {
    SCOPED_TRACE(c.what);
    // EXPECT_NONFATAL_FAILURE wants exactly one failure whose text contains the given part, so an
    // expectation that wrongly passes fails here.
    EXPECT_NONFATAL_FAILURE(EXPECT_FAILURE(c.call(), "Overflow"), c.reported);
  }
  // Looks at the other half of the report, which quotes the statement as written and the ending
  // that was wanted.
  EXPECT_NONFATAL_FAILURE(EXPECT_FAILURE(throw RunFailure{"Overflow"}, "Overflow "),
                          "Expected: throw RunFailure{\"Overflow\"} throws RunFailure \"Overflow \"");
}

TEST(ExpectPrinterFailure, TakesOnlyAPrinterFailureOfExactlyTheMessage) {
  EXPECT_PRINTER_FAILURE(throw PrinterFailure{"Out of paper"}, "Out of paper");
  // The message is the same, so only the kind can tell the two apart.
  EXPECT_NONFATAL_FAILURE(EXPECT_PRINTER_FAILURE(throw RunFailure{"Out of paper"}, "Out of paper"),
                          "Actual: it throws RunFailure \"Out of paper\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_PRINTER_FAILURE(throw PrinterFailure{"Out of paper"}, "Device timeout"),
                          "Actual: it throws PrinterFailure \"Out of paper\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_PRINTER_FAILURE((void)0, "Device timeout"), "Actual: it returns");
}

// askText and pauseForKey take their keys from the scripted terminal that FreshProgram puts in
// place.
class RunsOutOfKeys : public FreshProgram {};

TEST_F(RunsOutOfKeys, TakesOnlyAWaitForAKeyOnceTheScriptIsUsedUp) {
  // Without a carriage return the entry is not finished, so askText asks for a key after "b" and
  // finds none.
  terminal.press("ab");
  EXPECT_RUNS_OUT_OF_KEYS(askText("Part"));
  // Shows that the keys were taken before the wait, and leaves the script empty for the next case.
  EXPECT_TRUE(terminal.script.empty());

  // The same keys with Enter finish the entry, so the call returns.
  terminal.press("ab\r");
  EXPECT_NONFATAL_FAILURE(EXPECT_RUNS_OUT_OF_KEYS(askText("Part")), "Actual: it returns");
  // Ctrl-C breaks the run instead of leaving askText waiting.
  terminal.press("ab\x03");
  EXPECT_NONFATAL_FAILURE(EXPECT_RUNS_OUT_OF_KEYS(askText("Part")), "Actual: it throws RunBreak");
  // This ends in RunInterrupted too, but with signal 1 where running out of keys gives 0.
  terminal.press(Key{KeyKind::endingSignal, 0, 1});
  EXPECT_NONFATAL_FAILURE(EXPECT_RUNS_OUT_OF_KEYS(pauseForKey()), "Actual: it throws RunInterrupted with signal 1");
}

TEST(ExpectEndingSignal, TakesOnlyAnInterruptionForThatSignal) {
  EXPECT_ENDING_SIGNAL(throw RunInterrupted{1}, 1);
  EXPECT_NONFATAL_FAILURE(EXPECT_ENDING_SIGNAL(throw RunInterrupted{15}, 1),
                          "Actual: it throws RunInterrupted with signal 15");
  // The kind matches and only the signal differs, so 0 must not pass for a real signal.
  EXPECT_NONFATAL_FAILURE(EXPECT_ENDING_SIGNAL(throw RunInterrupted{0}, 1),
                          "Actual: it waits for a key once the script is used up");
  EXPECT_NONFATAL_FAILURE(EXPECT_ENDING_SIGNAL((void)0, 1), "Actual: it returns");
}

TEST(IsKeptAsideName, TakesTheNamesOfADateAndTimeAndOfTheirTries) {
  for (const char* name :
       {"RARE.001.2026-12-25-1041.save", "RARE.001.2026-12-25-1041-2.save", "RARE.001.2026-12-25-1041-12.save"}) {
    EXPECT_TRUE(isKeptAsideName(name)) << name;
  }
  // Refused in turn: no date, another ending, a minute one digit short, try 1 written out, a try
  // with a leading zero, a dash without a try, a slash for a dash, no point before the date, and a
  // data file name in other letter case.
  for (const char* name :
       {"RARE.001.save", "RARE.001.2026-12-25-1041.tmp", "RARE.001.2026-12-25-104.save",
        "RARE.001.2026-12-25-1041-1.save", "RARE.001.2026-12-25-1041-02.save", "RARE.001.2026-12-25-1041-.save",
        "RARE.001.2026/12-25-1041.save", "RARE.0012026-12-25-1041.save", "rare.001.2026-12-25-1041.save"}) {
    EXPECT_FALSE(isKeptAsideName(name)) << name;
  }
  // The data file's name is compared as given, so small letters pass when the caller names the
  // file that way.
  EXPECT_TRUE(isKeptAsideName("rare.001.2026-12-25-1041.save", "rare.001"));
}

}  // namespace
