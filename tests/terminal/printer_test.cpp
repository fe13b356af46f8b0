// The printer channel: the bytes that its column, fit, tab and line-end rules
// produce, jobs, failures and the date text.

#include "terminal/printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using J = Ending;

// Both helpers build by count, so an expected text shows its columns: spaces(19) before a letter
// puts that letter in column 20.
std::string spaces(int n) { return std::string(n, ' '); }
std::string chars(int n, char c = 'x') { return std::string(n, c); }

// One case is the calls to make and the complete text they must give. The bytes hold just the line
// ends the calls cause, as ending a job adds none.
struct ChannelCase {
  const char* name;
  std::function<void()> send;
  std::string bytes;  // the whole job
};

TEST(PrinterChannel, SendsTheBytesOfEachRule) {
  const std::string crlf = "\r\n";
  // Text sent without an ending ends its line, which is why the expected bytes of a plain
  // printerText("A") close with CRLF; J::joined leaves the head where the text stopped.
  std::vector<ChannelCase> cases = {
      {"tab after 10 characters",
       [] {
         // Ten characters leave the head in column 11, so reaching column 20 takes 9 blanks and
         // the A is printed in column 20.
         printerText(chars(10), J::joined);
         printerTab(20);
         printerText("A");
       },
       chars(10) + spaces(9) + "A" + crlf},
      {"tab behind the head",
       [] {
         // The head is in column 31 and cannot go back to 25, so the line is ended and 24 blanks
         // lead up to column 25 of the next one.
         printerText(chars(30), J::joined);
         printerTab(25);
         printerText("A");
       },
       chars(30) + crlf + spaces(24) + "A" + crlf},
      {"tab to the head's column",
       [] {
         printerText(chars(15), J::joined);
         printerTab(16);
         printerText("A");
       },
       chars(15) + "A" + crlf},
      {"tab below 1 at the margin",
       [] {
         // A target below 1 counts as column 1, where the head already stands, so neither tab
         // sends a byte.
         printerTab(0);
         printerTab(-5);
         printerText("A");
       },
       "A" + crlf},
      {"tab below 1 mid-line",
       [] {
         printerText("ab", J::joined);
         printerTab(0);
         printerText("A");
       },
       "ab" + crlf + "A" + crlf},
      {"tab 81 wraps to 1",
       [] {
         // Targets wrap at the line width: 81 - 80 = 1. The head is in column 3, past that target,
         // so a line end comes first.
         printerText("ab", J::joined);
         printerTab(81);
         printerText("A");
       },
       "ab" + crlf + "A" + crlf},
      {"tab 100 wraps to 20",
       [] {
         printerTab(100);
         printerText("A");
       },
       spaces(19) + "A" + crlf},
      {"tab 80 fills 79 columns",
       [] {
         // The 79 blanks leave one free column. AB needs two, so it moves whole to the next line
         // instead of being split.
         printerTab(80);
         printerText("AB");
       },
       spaces(79) + crlf + "AB" + crlf},
      {"31 characters at column 60 move on",
       [] {
         printerText(chars(60), J::joined);
         printerText(chars(31, 'd'));
       },
       chars(60) + crlf + chars(31, 'd') + crlf},
      {"item that exactly fills the line",
       [] {
         // 70 + 10 fills column 80, and a full line costs a CRLF of its own. The item's own line
         // end then adds a second one, which leaves an empty line, unlike on the screen.
         printerText(chars(70), J::joined);
         printerText(chars(10, 'd'));
       },
       chars(70) + chars(10, 'd') + crlf + crlf},
      {"80 characters then a line end",
       [] {
         printerText(chars(80));
         printerText("A");
       },
       chars(80) + crlf + crlf + "A" + crlf},
      {"long item from the margin is broken at 80", [] { printerText(chars(100)); },
       chars(80) + crlf + chars(20) + crlf},
      {"long item mid-line ends the line first",
       [] {
         // An item of 85 characters fits on no line, yet it still leaves the started line first;
         // from the margin it then breaks into 80 and 5.
         printerText("ab", J::joined);
         printerText(chars(85));
       },
       "ab" + crlf + chars(80) + crlf + chars(5) + crlf},
      {"empty line at the margin",
       [] {
         printerText("");
         printerText("");
       },
       crlf + crlf},
      {"empty text ends a started line",
       [] {
         printerText("ab", J::joined);
         printerText("");
       },
       "ab" + crlf},
      {"joined items share a line across calls",
       [] {
         printerText("ab", J::joined);
         printerInteger(5, J::joined);
         printerText("cd");
       },
       "ab 5 cd" + crlf},
      {"integers keep sign and trailing blank",
       [] {
         // A blank stands in the sign's place for positive values and a blank follows each number:
         // " 5 ", "-5 " and " 40000 " run together into the expected text.
         printerInteger(5, J::joined);
         printerInteger(-5, J::joined);
         printerInteger(40000);
       },
       " 5 -5  40000 " + crlf},
      {"numbers in the single-precision format",
       [] {
         printerNumber(1.5f, J::joined);
         printerNumber(-0.25f, J::joined);
         printerNumber(1e7f);
       },
       " 1.5 -.25  1E+07 " + crlf},
      {"a number's trailing blank counts for the fit",
       [] {
         // The text " 5 " takes three columns, and 77 + 3 = 80 fills the line exactly, hence two
         // line ends. One more character before it, as in the next case, and the number moves on.
         printerText(chars(77), J::joined);
         printerInteger(5);
       },
       chars(77) + " 5 " + crlf + crlf},
      {"a number that does not fit moves on",
       [] {
         printerText(chars(78), J::joined);
         printerInteger(5);
       },
       chars(78) + crlf + " 5 " + crlf},
      // Data bytes reach the printer as their glyphs in UTF-8, one column each.
      {"carriage return in a text is its glyph, one column",
       [] {
         // The carriage return takes column 4 as a glyph and does not reset the head, so the tab
         // from column 5 to 6 writes a single blank.
         printerText("abc\r", J::joined);
         printerTab(6);
         printerText("A");
       },
       "abc\u266A A" + crlf},
      {"backspace, escape and bell are glyphs too",
       [] {
         printerText("\b\x1b\x07", J::joined);
         printerTab(5);
         printerText("A");
       },
       "\u25D8\u2190\u2022 A" + crlf},
      {"a line feed or form feed in a text ends no line", [] { printerText("a\nb\fc"); }, "a\u25D9b\u2640c" + crlf},
      {"byte 0 is a blank, 127 the house", [] { printerText(std::string("\0\x7f", 2)); }, " \u2302" + crlf},
      {"letters beyond ASCII as themselves",
       [] {
         // The literal is split after \xE6 because a hex escape takes in all hex digits that
         // follow it, and the F would become part of it.
         printerText(
             "caf\x82 \xEA \xE6"
             "F \x9C");
       },
       "caf\u00E9 \u03A9 \u00B5F \u00A3" + crlf},
      {"the 80 columns count characters, not bytes", [] { printerText(chars(78) + "\x82\xEA\x82"); },
       chars(78) + "\u00E9\u03A9" + crlf + "\u00E9" + crlf},
      {"an item's fit counts characters",
       [] {
         // Four characters fill columns 77 to 80 although their UTF-8 form has eight bytes; a fit
         // counted in bytes would move them to the next line.
         printerText(chars(76), J::joined);
         printerText("\xEA\xEA\xEA\xEA");
       },
       chars(76) + "\u03A9\u03A9\u03A9\u03A9" + crlf + crlf},
  };
  for (const ChannelCase& c : cases) {
    RecordingPrinter p;
    usePrinter(p);
    c.send();
    printerEndJob();
    // This has to be an ASSERT, since the next line indexes jobs[0]. It also leaves the whole
    // test, so a case with a wrong job count keeps the later ones from running.
    ASSERT_EQ(p.jobs.size(), 1u) << c.name;
    EXPECT_EQ(p.jobs[0], c.bytes) << c.name;
  }
}

// A raw queue takes code page 437 bytes as they are, save those below 32,
// which it would take as control codes.
TEST(PrinterChannel, RawQueueGetsTheDataBytesWithNoControlCode) {
  // The first two texts take 7 + 5 = 12 columns, with a ? for each control code, so the tab from
  // 13 to 20 writes 7 blanks. The 70 characters do not fit the 61 columns left and go to the next
  // line.
  RecordingPrinter p;
  p.takes = PrinterCharacters::codePage437;
  usePrinter(p);
  printerText("caf\x82 \xEA\x7f", J::joined);
  printerText("a\rb\n\x1b", J::joined);
  printerTab(20);
  printerText(chars(70));
  printerEndJob();
  ASSERT_EQ(p.jobs.size(), 1u);
  EXPECT_EQ(p.jobs[0],
            "caf\x82 \xEA\x7f"
            "a?b??" +
                spaces(7) + "\r\n" + chars(70) + "\r\n");
}

TEST(PrinterChannel, EachReportIsOneJobAndNothingIsSentUnasked) {
  RecordingPrinter p;
  usePrinter(p);
  printerEndJob();  // no job open: nothing handed over
  printerTab(1);    // a tab that moves nothing starts no job
  printerEndJob();
  EXPECT_TRUE(p.jobs.empty());

  printerBeginJob("Binwise stock report");
  printerText("first", J::joined);
  EXPECT_TRUE(p.jobIsOpen);
  printerEndJob();
  printerText("second");  // a job nobody named keeps no title of an earlier one
  printerEndJob();
  // The first job has no CRLF: ending a job hands over a joined text as it stands.
  EXPECT_EQ(p.jobs, (std::vector<std::string>{"first", "second\r\n"}));
  EXPECT_EQ(p.titles, (std::vector<std::string>{"Binwise stock report", ""}));
}

TEST(PrinterChannel, FailureAbandonsTheJobAndTheNextReportStartsAfresh) {
  RecordingPrinter p;
  usePrinter(p);
  p.failAfter = 5;
  p.failMessage = "Out of paper";
  printerText("abc", J::joined);
  // The failure comes out of the printing call itself, and by then the channel has already
  // abandoned the job, so the caller has nothing left to close.
  EXPECT_PRINTER_FAILURE(printerText(chars(50), J::joined), "Out of paper");
  EXPECT_EQ(p.abandoned, 1);
  EXPECT_FALSE(p.jobIsOpen);
  EXPECT_TRUE(p.jobs.empty());

  // The head is back at the margin: 75 characters fit with no line end first.
  p.failAfter = -1;
  // The printer is not chosen anew here. If the 53 characters of the abandoned job still counted,
  // only 27 columns would be free and a CRLF would come before this text.
  printerText(chars(75));
  printerEndJob();
  EXPECT_EQ(p.jobs, (std::vector<std::string>{chars(75) + "\r\n"}));
}

// A printer that takes bytes but refuses every job at its hand-over.
class RefusingPrinter : public PrinterDevice {
 public:
  bool open = false;
  int abandoned = 0;
  void write(std::string_view, std::string_view) override { open = true; }
  void endJob() override { throw PrinterFailure{"Device unavailable"}; }
  // Counts an abandonment only while a job is open, so a repeated call for the same job does not
  // raise the count.
  void abandonJob() override {
    if (open) ++abandoned;
    open = false;
  }
};

TEST(PrinterChannel, RefusedHandOverAbandonsTheJob) {
  RefusingPrinter p;
  usePrinter(p);
  printerText(chars(30), J::joined);
  // The text itself was accepted, so the refusal shows up only at the hand-over; the job must be
  // abandoned there too and the failure still reach the caller.
  EXPECT_PRINTER_FAILURE(printerEndJob(), "Device unavailable");
  EXPECT_EQ(p.abandoned, 1);
}

// mm-dd-yyyy of the calendar day that the clock shows offset hours east of UTC.
std::string dayAt(std::chrono::hours offset) {
  using namespace std::chrono;
  // Shifting the UTC instant by the offset and cutting it to whole days gives the local date
  // without asking the C library's zone, which dateText is being checked against.
  year_month_day day{floor<days>(system_clock::now() + offset)};
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", unsigned(day.month()), unsigned(day.day()), int(day.year()));
  return text;
}

TEST(PrinterChannel, DateTextIsTodayOnTheLocalCalendar) {
  const char* saved = std::getenv("TZ");
  // The text is copied because setenv below may invalidate the pointer that getenv returned.
  std::string savedZone = saved ? saved : "";
  // Zones 26 hours apart never share a calendar day.
  struct Zone {
    const char* tz;
    int hoursEast;
  };
  // POSIX zone texts give the hours to add to local time to reach UTC, so EAST-14 lies 14 hours
  // east and WEST+12 lies 12 hours west.
  for (Zone zone : {Zone{"UTC0", 0}, Zone{"EAST-14", 14}, Zone{"WEST+12", -12}}) {
    setenv("TZ", zone.tz, 1);
    tzset();
    // The day is taken before and after the call, so a midnight passing in between does not fail
    // the test.
    std::string before = dayAt(std::chrono::hours(zone.hoursEast));
    std::string text = dateText();
    std::string after = dayAt(std::chrono::hours(zone.hoursEast));
    EXPECT_EQ(text.size(), 10u) << zone.tz;
    EXPECT_TRUE(text == before || text == after) << zone.tz << ": " << text << " vs " << before;
  }
  // An unset TZ and an empty one are different settings, so the variable is removed if it was not
  // there before.
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
