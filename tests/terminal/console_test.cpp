/*
 * Drives the console's printing, entries and pauses against a scripted terminal. consoleLine and
 * consoleScreen read the console's own screen, while terminal.lineText and screenText read the
 * copy last shown, which lags behind until the console shows again. Keys reach the console from
 * its own queue, which pauses fill, from the keys typed ahead, and from the script, which answers
 * waits. Counts of shows, bells and leftover script keys tell whether the console waited, refused
 * a key or read too far. The last two tests check the scripted terminal itself.
 */
#include "terminal/console.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/run_ending.h"
#include "tests/support/fixtures.h"

namespace {

using ConsoleTest = FreshProgram;

const Key homeKey = plainKey(KeyKind::home);

TEST_F(ConsoleTest, PrintsItemsNumbersAndTabs) {
  printText("Items:", Ending::joined);
  printInteger(-3, Ending::joined);
  printNumber(0.5f, Ending::joined);
  printTab(20);
  printText("end");
  printNumber(12345678.0f);
  // The text up to ".5" fills columns 1 to 12, so 7 blanks lead up to column 20.
  EXPECT_EQ(consoleLine(1), "Items:-3  .5" + std::string(7, ' ') + "end");  // "end" in column 20
  EXPECT_EQ(consoleLine(2), " 1.234568E+07");
  EXPECT_EQ(consoleScreen().row, 3);
  EXPECT_EQ(consoleScreen().column, 1);
  EXPECT_EQ(terminal.shows, 0);  // output alone waits for nothing

  soundBell();
  EXPECT_EQ(terminal.bells, 1);
  EXPECT_EQ(consoleLine(3), "");
}

TEST_F(ConsoleTest, ClearScreenBlanksAndHomes) {
  printText("something");
  clearScreen();
  EXPECT_EQ(consoleLine(1), "");
  EXPECT_EQ(consoleScreen().row, 1);
  EXPECT_EQ(consoleScreen().column, 1);
}

TEST_F(ConsoleTest, AskTextShowsThePromptAndTheEntryAndEndsTheLine) {
  terminal.press("hello\r");
  EXPECT_EQ(askText("Name"), "hello");
  EXPECT_EQ(terminal.lineText(1), "Name? hello");
  EXPECT_EQ(consoleScreen().row, 2);
  EXPECT_EQ(consoleScreen().column, 1);
  EXPECT_EQ(terminal.shows, 6);  // shown before each of the six waits
}

TEST_F(ConsoleTest, PromptAlwaysGetsQuestionMarkAndBlank) {
  terminal.press("a\rb\r");
  askText("");
  askText("Sure?");
  EXPECT_EQ(consoleLine(1), "? a");
  EXPECT_EQ(consoleLine(2), "Sure?? b");
}

TEST_F(ConsoleTest, PromptIsWrittenWithoutMovingToANewLine) {
  printText(std::string(70, '-'), Ending::joined);
  terminal.press("x\r");
  askText("Quantity on hand");
  EXPECT_EQ(consoleLine(1), std::string(70, '-') + "Quantity o");
  EXPECT_EQ(consoleLine(2), "n hand? x");
}

TEST_F(ConsoleTest, TextForAFieldIsCutOrPadded) {
  // Width 0 gives the entry back as typed; the other widths cut or pad it to exactly that many
  // characters. The quoted entry loses its quotes but keeps its blanks: "  x  " has 5 characters
  // and gets 3 more to reach 8.
  struct Case {
    std::string typed;
    int width;
    std::string value;
  } cases[] = {
      {"12345678901234567890", 15, "123456789012345"},
      {"abc", 8, "abc     "},
      {"", 4, "    "},
      {"abc", 0, "abc"},
      {"\"  x  \"", 8, "  x     "},
  };
  for (const Case& c : cases) {
    terminal.press(c.typed + "\r");
    EXPECT_EQ(askText("Part", c.width), c.value) << c.typed << " width " << c.width;
  }
}

TEST_F(ConsoleTest, RefusedTextIsAskedForAgain) {
  // The bare comma gets the first entry refused, and the same text in quotes is taken. Both
  // attempts are scripted up front because a single askText call reads them both.
  terminal.press("bolt, 10 mm\r\"bolt, 10 mm\"\r");
  EXPECT_EQ(askText("Description"), "bolt, 10 mm");
  EXPECT_EQ(terminal.screenText(),
            "Description? bolt, 10 mm\n"
            "\n"
            "Redo from start\n"
            "Description? \"bolt, 10 mm\"\n");
  EXPECT_EQ(consoleScreen().row, 5);
}

TEST_F(ConsoleTest, RefusedNumbersShowTheirErrorBeforeRedo) {
  // 99999 is beyond the integer range and reports Overflow ahead of the redo message, 12abc gets
  // the redo message alone, and 32767.4 is accepted as 32767.
  terminal.press("99999\r12abc\r32767.4\r");
  EXPECT_EQ(askInteger("Qty"), 32767);
  EXPECT_EQ(terminal.screenText(),
            "Qty? 99999\n"
            "\n"
            "Overflow\n"
            "Redo from start\n"
            "Qty? 12abc\n"
            "\n"
            "Redo from start\n"
            "Qty? 32767.4\n");
}

TEST_F(ConsoleTest, NumberEntries) {
  // Blanks within a number are passed over, so "1 2" is 12, and an empty entry counts as 0.
  struct Case {
    std::string typed;
    float value;
  } cases[] = {{" 12 ", 12}, {"1 2", 12}, {"", 0}, {"-2.5", -2.5f}, {"1e3", 1000}};
  for (const Case& c : cases) {
    terminal.press(c.typed + "\r");
    EXPECT_EQ(askNumber("Price"), c.value) << c.typed;
  }
  // The bare Enter answers the first question with 0; the 2.5 answers the second and comes out as
  // 2.
  terminal.press("\r2.5\r");
  EXPECT_EQ(askInteger("Qty"), 0);
  EXPECT_EQ(askInteger("Qty"), 2);
}

TEST_F(ConsoleTest, RefusalsRepeatUntilAnAcceptableEntry) {
  terminal.press("abc\r1,000\r5 , 6\r7\r");
  EXPECT_EQ(askNumber("Price"), 7.0f);
  EXPECT_EQ(consoleLine(10), "Price? 7");
  EXPECT_EQ(consoleLine(9), "Redo from start");
}

TEST_F(ConsoleTest, EntryOverSeveralLinesEndsBelowItsLastLine) {
  // The cursor was moved back to the first line; the line below the entry follows all the same.
  terminal.press(std::string(100, 'a'));
  terminal.press(homeKey);
  terminal.press("\r");
  EXPECT_EQ(askText("Note"), std::string(100, 'a'));
  EXPECT_EQ(consoleScreen().row, 3);
  EXPECT_EQ(consoleScreen().column, 1);

  // An entry that ends in column 80 leaves no empty line below it.
  terminal.press(std::string(74, 'b') + "\r");
  askText("Note");
  EXPECT_EQ(consoleLine(3), "Note? " + std::string(74, 'b'));
  EXPECT_EQ(consoleScreen().row, 4);
  EXPECT_EQ(consoleScreen().column, 1);
}

TEST_F(ConsoleTest, CharactersPastTheLimitRingTheBell) {
  // The limit is 255 characters, so 5 of the 260 are refused with one bell each, and the Enter
  // behind them still ends the entry.
  terminal.press(std::string(260, 'z') + "\r");
  EXPECT_EQ(askText("Note"), std::string(255, 'z'));
  EXPECT_EQ(terminal.bells, 5);
}

TEST_F(ConsoleTest, EntryTakesQueuedThenTypedAheadThenPressedKeys) {
  // Each source supplies one digit, so the result 123 gives away the order in which they were
  // read; any other order would make another number.
  terminal.press("1");
  pauseForKey();  // "1" is now queued
  terminal.typeAhead("2");
  terminal.press("3\r");
  EXPECT_EQ(askNumber("N"), 123.0f);
  EXPECT_EQ(terminal.lineText(1), "N? 123");
}

TEST_F(ConsoleTest, TypedAheadEntryNeedsNoWait) {
  terminal.typeAhead("42\r");
  EXPECT_EQ(askInteger("Qty"), 42);
  EXPECT_EQ(terminal.shows, 0);
}

TEST_F(ConsoleTest, PauseKeyBecomesTheNextEntrysFirstKey) {
  terminal.press("1");
  pauseForKey();
  EXPECT_EQ(consoleLine(1), "");  // the pause shows nothing of its own
  terminal.press("\r");
  EXPECT_EQ(askText("Choice"), "1");
  EXPECT_EQ(consoleLine(1), "Choice? 1");
}

TEST_F(ConsoleTest, PauseEndedWithEnterGivesAnEmptyEntryAtOnce) {
  terminal.press("\r");
  pauseForKey();
  // Counted after the pause, so that a show made by the pause is not held against the entry.
  const int shows = terminal.shows;
  EXPECT_EQ(askNumber("enter number"), 0.0f);  // the script is used up: a wait would throw
  EXPECT_EQ(terminal.shows, shows);
}

TEST_F(ConsoleTest, PauseKeepsKeysTypedBeforeItFirst) {
  terminal.typeAhead("ab");
  terminal.press("c");
  pauseForKey();
  // The pause has moved the keys typed ahead into the console's queue before adding its own key,
  // which is why "ab" comes out in front of "c".
  EXPECT_TRUE(terminal.typed.empty());
  terminal.press("\r");
  EXPECT_EQ(askText("X"), "abc");
}

TEST_F(ConsoleTest, PauseIsNotEndedByKeysTypedBeforeIt) {
  terminal.typeAhead("a");
  // With an empty script the wait answers inputLost. A pause that took the "a" as its key would
  // return normally and fail the test.
  EXPECT_RUNS_OUT_OF_KEYS(pauseForKey());  // it waited for a new key
}

TEST_F(ConsoleTest, PauseEndedByShiftAloneQueuesNothing) {
  // A key without a character is enough to end the pause, yet neither the one typed ahead nor the
  // one pressed is queued.
  terminal.typeAhead(plainKey(KeyKind::noCharacter));
  terminal.press(plainKey(KeyKind::noCharacter));
  pauseForKey();
  EXPECT_EQ(takeWaitingKey(), "");
  terminal.press("x\r");
  EXPECT_EQ(askText("X"), "x");
  EXPECT_EQ(consoleLine(1), "X? x");
}

TEST_F(ConsoleTest, BreakShowsAfterTheWholeTypedText) {
  terminal.press("abc");
  terminal.press(homeKey);
  terminal.press("\x03");
  terminal.press("after");
  EXPECT_THROW(askText("Part"), RunBreak);
  EXPECT_EQ(consoleLine(1), "Part? abc*Break*");
  // "Part? abc*Break*" is 6 + 3 + 7 = 16 columns, which leaves the cursor in column 17 although
  // Home had moved it back to the "a".
  EXPECT_EQ(consoleScreen().column, 17);
  EXPECT_EQ(terminal.script.size(), 5u);  // nothing read past the break
}

TEST_F(ConsoleTest, QueuedBreakEndsTheNextEntryAndDiscardsTheRest) {
  // A pause queues the break key like any other and does not act on it; the entry is what ends on
  // it. The "z" queued behind it and the keys typed ahead must then be gone.
  terminal.press("\x03");
  pauseForKey();
  terminal.press("z");
  pauseForKey();
  terminal.typeAhead("more");
  EXPECT_THROW(askNumber("Qty"), RunBreak);
  EXPECT_EQ(consoleLine(1), "Qty? *Break*");
  EXPECT_EQ(takeWaitingKey(), "");
  EXPECT_TRUE(terminal.typed.empty());
}

TEST_F(ConsoleTest, BreakAfterAnEntryFillingItsLineGoesOnTheNextLine) {
  terminal.press(std::string(74, 'b') + "\x03");
  EXPECT_THROW(askText("Note"), RunBreak);
  EXPECT_EQ(consoleLine(1), "Note? " + std::string(74, 'b'));
  EXPECT_EQ(consoleLine(2), "*Break*");
}

TEST_F(ConsoleTest, TakeWaitingKeyGivesKeysAsText) {
  // Keys such as the arrows come as two characters, a zero byte and a code. Their expected texts
  // need the explicit length 2, since a string built from the bare literal would end at the zero
  // byte.
  struct Case {
    Key key;
    std::string text;
  } cases[] = {
      {characterKey('y'), "y"},
      {characterKey(0x82), "\x82"},
      {plainKey(KeyKind::enter), "\r"},
      {plainKey(KeyKind::backspace), "\b"},
      {plainKey(KeyKind::tab), "\t"},
      {plainKey(KeyKind::escape), "\x1b"},
      {plainKey(KeyKind::breakKey), "\x03"},
      {plainKey(KeyKind::up), std::string("\0H", 2)},
      {plainKey(KeyKind::left), std::string("\0K", 2)},
      {plainKey(KeyKind::del), std::string("\0S", 2)},
      {plainKey(KeyKind::function), std::string("\0;", 2)},
  };
  for (const Case& c : cases) {
    terminal.press(c.key);
    pauseForKey();
    EXPECT_EQ(takeWaitingKey(), c.text) << c.text;
    // An empty second answer shows that a two-character key leaves the queue as one piece.
    EXPECT_EQ(takeWaitingKey(), "");
  }
}

TEST_F(ConsoleTest, TakeWaitingKeyTakesInOrderAndNeverWaits) {
  terminal.press("n");
  pauseForKey();
  terminal.typeAhead("y");
  // Only a wait could take these keys, so all five must still be in the script at the end.
  terminal.press("never");
  const int shows = terminal.shows;
  EXPECT_EQ(takeWaitingKey(), "n");
  EXPECT_EQ(takeWaitingKey(), "y");
  EXPECT_EQ(takeWaitingKey(), "");
  EXPECT_EQ(terminal.shows, shows);
  EXPECT_EQ(terminal.script.size(), 5u);
}

TEST_F(ConsoleTest, LostKeyboardOrEndingSignalInterruptsEntriesAndPauses) {
  EXPECT_RUNS_OUT_OF_KEYS(askText("Name"));
  // The 1 is the signal number, which must reach the caller from an entry and from a pause alike.
  const Key hangUp{KeyKind::endingSignal, 0, 1};
  terminal.press("12");
  terminal.press(hangUp);
  EXPECT_ENDING_SIGNAL(askInteger("Qty"), 1);
  terminal.press(hangUp);
  EXPECT_ENDING_SIGNAL(pauseForKey(), 1);
}

TEST_F(ConsoleTest, DiscardKeysAndWaitThrowsAwayEverythingTyped) {
  // The "q" goes into the console's queue, "rest" is typed ahead and "k" answers the wait; "after"
  // would shrink if the wait took more than one key.
  terminal.press("q");
  pauseForKey();
  terminal.typeAhead("rest");
  terminal.press("k");
  terminal.press("after");
  printText("Hit any key to return to system");
  discardKeysAndWait();
  EXPECT_EQ(terminal.delays, 1);
  EXPECT_TRUE(terminal.typed.empty());
  EXPECT_EQ(terminal.script.size(), 5u);  // exactly one key waited for
  EXPECT_EQ(takeWaitingKey(), "");
  EXPECT_EQ(terminal.lineText(1), "Hit any key to return to system");
  EXPECT_EQ(consoleLine(2), "");  // the key is not shown

  terminal.script.clear();
  discardKeysAndWait();  // no keyboard: returns all the same
  EXPECT_EQ(terminal.delays, 2);
}

// A notice is seen at the next prompt: on its own line where it is printed,
// at the top of every screen cleared before that prompt, and no more after it.
TEST_F(ConsoleTest, NoticeStaysUntilTheNextPromptIsShown) {
  terminal.keepScreens = true;
  printText("item entered", Ending::joined);
  printNotice("Work not kept");
  printNotice("Work not kept");  // once is enough
  EXPECT_EQ(consoleLine(1), "item entered");
  EXPECT_EQ(consoleLine(2), "Work not kept");
  EXPECT_EQ(consoleLine(3), "");
  clearScreen();
  clearScreen();
  printText("menu");
  terminal.press("1\r");
  askText("choice");
  ASSERT_FALSE(terminal.screens.empty());
  EXPECT_EQ(trimmedLine(terminal.screens[0], 1), "Work not kept");
  EXPECT_EQ(trimmedLine(terminal.screens[0], 2), "menu");
  EXPECT_EQ(trimmedLine(terminal.screens[0], 3), "choice?");

  clearScreen();
  EXPECT_EQ(consoleLine(1), "") << "seen at the prompt: gone from the next screen";
  printNotice("Work not kept");
  EXPECT_EQ(consoleLine(1), "Work not kept") << "a new notice of the same words";
  terminal.press("k");
  discardKeysAndWait();
  clearScreen();
  EXPECT_EQ(consoleLine(1), "") << "the report's wait shows it too";
}

// Keeps what the user could see while the brief delay ran.
class DelayWatchingTerminal : public ScriptedTerminal {
 public:
  // screenText reads the screen last shown, so the report is in it only if discardKeysAndWait
  // shows the screen before it calls the delay.
  void briefDelay() override {
    seenDuringDelay = screenText();
    ScriptedTerminal::briefDelay();
  }
  std::string seenDuringDelay;
};

TEST(DiscardKeysAndWait, TheReportIsOnTheScreenDuringTheDelay) {
  DelayWatchingTerminal terminal;
  useTerminal(terminal);
  terminal.typeAhead("ab\x03");  // typed ahead: the entry itself never waits
  EXPECT_THROW(askText("Part"), RunBreak);
  // The break leaves the cursor right behind "*Break*"; this empty print ends that line so that
  // the message starts on its own.
  printText("");
  printText("Hit any key to return to system", Ending::joined);
  terminal.press("k");
  discardKeysAndWait();
  EXPECT_EQ(terminal.seenDuringDelay, "Part? ab*Break*\nHit any key to return to system\n");
}

}  // namespace

namespace {

TEST(ScriptedTerminal, ScriptBytesAreKeys) {
  struct Case {
    unsigned char byte;
    KeyKind kind;
  } cases[] = {{'\r', KeyKind::enter},    {'\n', KeyKind::enter},    {'\b', KeyKind::backspace},
               {'\t', KeyKind::tab},      {0x1b, KeyKind::escape},   {0x03, KeyKind::breakKey},
               {'a', KeyKind::character}, {0xDB, KeyKind::character}};
  for (const Case& c : cases) {
    const Key key = scriptKey(c.byte);
    EXPECT_EQ(key.kind, c.kind) << int(c.byte);
    // Only character keys are held to their byte; 0xDB stands for the bytes above 127, which must
    // pass through unchanged.
    if (c.kind == KeyKind::character) {
      EXPECT_EQ(key.byte, c.byte);
    }
  }
}

TEST(ScriptedTerminal, ScreenTextDropsTrailingBlanksAndEmptyLastLines) {
  ScriptedTerminal terminal;
  useTerminal(terminal);
  printText("  one  ");
  printText("");
  printText("three ");
  terminal.press("\b");  // Backspace on an empty entry changes nothing
  terminal.press("\r");
  // The printed lines reach the terminal only when the screen is shown, which the waits of this
  // entry bring about.
  askText("four");
  // The blanks in front of "one" and the empty second line stay, while the blank behind "four?"
  // and the lines below it are dropped.
  EXPECT_EQ(terminal.screenText(), "  one\n\nthree\nfour?\n");
  EXPECT_EQ(terminal.lineText(25), "");
}

}  // namespace
