/*
 * Feeds sequences of keys to the line editor and checks the entry, its cursor, the bells and what
 * the screen model shows. startEntry takes up the entry where the prompt left the screen cursor;
 * after that each key goes through editEntry, which works on the editor and the screen together,
 * so a test has to keep passing the same pair. The first tests stay on one screen line, later ones
 * run over line ends, scroll the screen and reach the length limit. The last one presses random
 * keys and checks the bounds after each of them.
 */
#include "terminal/line_editor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using Keys = std::vector<Key>;

// Takes the left side by value to extend and return it, so a chain such as typed("abc") + HOME +
// typed("x") is pressed from left to right.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cast matters for bytes from 0x80 up, which would be negative where char is signed.
Keys typed(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back(characterKey(static_cast<unsigned char>(c)));
  return keys;
}

Keys times(int n, const Keys& keys) {
  Keys all;
  for (int i = 0; i < n; ++i) all = all + keys;
  return all;
}

// Each of these is a vector of one key, not a Key, so that it joins with + to typed text. To send
// one to editEntry directly, loop over it or use plainKey.
const Keys BS{plainKey(KeyKind::backspace)};
const Keys DEL{plainKey(KeyKind::del)};
const Keys INS{plainKey(KeyKind::insert)};
const Keys LEFT{plainKey(KeyKind::left)};
const Keys RIGHT{plainKey(KeyKind::right)};
const Keys HOME{plainKey(KeyKind::home)};
const Keys END{plainKey(KeyKind::end)};
const Keys CLEFT{plainKey(KeyKind::ctrlLeft)};
const Keys CRIGHT{plainKey(KeyKind::ctrlRight)};
const Keys CEND{plainKey(KeyKind::ctrlEnd)};
const Keys ESC{plainKey(KeyKind::escape)};
const Keys TAB{plainKey(KeyKind::tab)};

// A screen with the prompt "Part? " on line row, the entry starting after it.
ScreenModel promptedScreen(int row = 1) {
  ScreenModel screen;
  screenClear(screen);
  // Only the row is set. The prompt fills columns 1 to 6, so the entry starts in column 7, a
  // number that the column checks below rely on.
  screen.row = row;
  for (char c : std::string_view("Part? ")) screenWriteChar(screen, static_cast<unsigned char>(c));
  return screen;
}

// The outcome in last belongs to the latest key and stays at editing if no key was pressed.
struct Edited {
  LineEditor editor;
  ScreenModel screen;
  int bells = 0;
  EditOutcome last = EditOutcome::editing;
};

// Works on its own copy of the screen; the result is in the returned run. Keys after an Enter or
// Break would still be sent, so such a key belongs at the end. A key adds at most one bell, as it
// has one outcome.
Edited edit(const Keys& keys, ScreenModel screen = promptedScreen()) {
  Edited run{startEntry(screen), screen};
  for (Key key : keys) {
    run.last = editEntry(run.editor, run.screen, key);
    if (run.last == EditOutcome::bell) ++run.bells;
  }
  return run;
}

// Typing overwrites until Ins is pressed; a second Ins, Left, Right, Home or Ctrl+Left goes back
// to overwriting, but Backspace does not. Words are runs of letters and digits, including accented
// and Greek letters of the code page, so in "bolt-nut" Ctrl+Left from position 6 stops at 5, after
// the dash. Tab stops count from the start of the entry, not from the screen's column 1: after
// "ab" a Tab adds 6 blanks and reaches position 8.
TEST(LineEditor, EditingKeys) {
  // Some texts in the table are split into adjacent literals because a hex escape takes in every
  // hex digit that follows: in one piece, the b and e of "bel" would become part of \x94.
  struct Case {
    const char* what;
    Keys keys;
    std::string text;
    std::size_t cursor;
  } cases[] = {
      {"typing", typed("abc"), "abc", 3},
      {"overwrite", typed("abc") + HOME + typed("x"), "xbc", 1},
      {"overwrite runs on at the end", typed("abc") + LEFT + typed("xyz"), "abxyz", 5},
      {"insert", typed("abc") + HOME + INS + typed("xy"), "xyabc", 2},
      {"Ins twice is overwrite", typed("abc") + HOME + INS + INS + typed("x"), "xbc", 1},
      {"Right ends insert", typed("abc") + HOME + INS + RIGHT + typed("x"), "axc", 2},
      {"Left ends insert", typed("abc") + INS + LEFT + typed("x"), "abx", 3},
      {"Home ends insert", typed("abc") + INS + HOME + typed("x"), "xbc", 1},
      {"Esc ends insert", typed("abc") + INS + ESC + typed("xy") + HOME + typed("z"), "zy", 1},
      {"Ctrl+Left ends insert", typed("abc def") + INS + CLEFT + typed("x"), "abc xef", 5},
      {"Ctrl+End ends insert", typed("abc") + HOME + INS + CEND + typed("xy") + HOME + typed("z"), "zy", 1},
      {"Backspace", typed("abc") + BS, "ab", 2},
      {"Backspace in the middle", typed("abcd") + LEFT + BS, "abd", 2},
      {"Backspace at the start takes the character under the cursor", typed("abc") + HOME + BS, "bc", 0},
      {"Backspace on an empty entry", BS + BS, "", 0},
      {"Backspace keeps insert mode", typed("abcd") + LEFT + INS + BS + typed("x"), "abxd", 3},
      {"Del", typed("abc") + HOME + DEL, "bc", 0},
      {"Del at the end", typed("abc") + DEL, "abc", 3},
      {"Left stops at the start", typed("ab") + LEFT + LEFT + LEFT + typed("x"), "xb", 1},
      {"Right moves on", typed("abc") + HOME + RIGHT + RIGHT + typed("x"), "abx", 3},
      {"Right at the end adds a blank", typed("ab") + RIGHT + RIGHT + typed("c"), "ab  c", 5},
      {"Home and End", typed("abc") + HOME + END + typed("d"), "abcd", 4},
      {"Ctrl+Left to the last word", typed("bolt 10 mm") + CLEFT, "bolt 10 mm", 8},
      {"Ctrl+Left over digits", typed("bolt 10 mm") + CLEFT + CLEFT, "bolt 10 mm", 5},
      {"Ctrl+Left to the first word", typed("bolt 10 mm") + times(3, CLEFT), "bolt 10 mm", 0},
      {"Ctrl+Left at the start", typed("  bolt") + times(4, CLEFT), "  bolt", 0},
      {"Ctrl+Left inside a word", typed("bolt-nut") + LEFT + LEFT + CLEFT, "bolt-nut", 5},
      {"Ctrl+Right", typed("bolt 10 mm") + HOME + CRIGHT, "bolt 10 mm", 5},
      {"Ctrl+Right twice", typed("bolt 10 mm") + HOME + CRIGHT + CRIGHT, "bolt 10 mm", 8},
      {"Ctrl+Right past the last word", typed("bolt 10 mm") + HOME + times(4, CRIGHT), "bolt 10 mm", 10},
      {"accented letters are in words",
       typed("M\x94"
             "bel-Stra\xE1"
             "e") +
           CLEFT + CLEFT,
       "M\x94"
       "bel-Stra\xE1"
       "e",
       0},
      {"Greek letters are in words",
       typed("4k7\xEA 10\xE6"
             "F") +
           CLEFT + CLEFT,
       "4k7\xEA 10\xE6"
       "F",
       0},
      {"Ctrl+Right over punctuation", typed("a,-;b") + HOME + CRIGHT, "a,-;b", 4},
      {"Ctrl+End", typed("abcdef") + HOME + RIGHT + RIGHT + CEND, "ab", 2},
      {"Esc", typed("abc") + ESC + typed("x"), "x", 1},
      {"Tab from the start", TAB, "        ", 8},
      {"Tab to the next multiple of 8", typed("ab") + TAB + typed("c"), "ab      c", 9},
      {"Tab on a multiple of 8", typed("abcdefgh") + TAB, "abcdefgh        ", 16},
      {"Tab overwrites like blanks", typed("abcdefghij") + HOME + RIGHT + TAB, "a       ij", 8},
      {"Tab inserts like blanks", typed("ab") + HOME + INS + TAB, "        ab", 8},
      {"function keys change nothing", typed("ab") + Keys{plainKey(KeyKind::function)}, "ab", 2},
      {"Shift alone changes nothing", typed("ab") + Keys{plainKey(KeyKind::noCharacter)}, "ab", 2},
      {"code page 437 bytes are characters", Keys{characterKey(0x9B), characterKey(0xFF)}, "\x9B\xFF", 2},
  };
  for (const Case& c : cases) {
    const Edited run = edit(c.keys);
    EXPECT_EQ(run.editor.text, c.text) << c.what;
    EXPECT_EQ(run.editor.cursor, c.cursor) << c.what;
    EXPECT_EQ(run.bells, 0) << c.what;
    // The screen shows the entry after the prompt, the cursor at the edit position.
    const std::string line = "Part? " + c.text;
    // trimmedLine drops trailing blanks, so the expected line is cut the same way. The search
    // cannot fail, since the prompt's question mark is always there; for an empty entry it leaves
    // "Part?".
    EXPECT_EQ(trimmedLine(run.screen, 1), line.substr(0, line.find_last_not_of(' ') + 1)) << c.what;
    EXPECT_EQ(run.screen.column, 7 + static_cast<int>(c.cursor)) << c.what;
  }
}

TEST(LineEditor, KeysItDoesNotKnowRingTheBellAndChangeNothing) {
  // The character with code 7 is a control character and is refused like the unknown keys, not
  // stored. Function keys and a lone Shift are different: they change nothing but stay silent, as
  // the table above shows.
  const Keys unknown{plainKey(KeyKind::up),     plainKey(KeyKind::down),       plainKey(KeyKind::otherCursor),
                     plainKey(KeyKind::altKey), plainKey(KeyKind::unknownKey), characterKey(7)};
  // Left comes first so that the cursor stands inside the text, where a wrongly stored character
  // or a moved cursor would show.
  const Edited run = edit(typed("abc") + LEFT + unknown);
  EXPECT_EQ(run.bells, 6);
  EXPECT_EQ(run.editor.text, "abc");
  EXPECT_EQ(run.editor.cursor, 2u);
  EXPECT_EQ(trimmedLine(run.screen, 1), "Part? abc");
}

TEST(LineEditor, EnterAndBreakEndTheEntry) {
  EXPECT_EQ(edit(typed("ab") + Keys{plainKey(KeyKind::enter)}).last, EditOutcome::finished);
  // Break ends the entry but does not empty it: the typed text is still in the editor.
  const Edited broken = edit(typed("ab") + Keys{plainKey(KeyKind::breakKey)});
  EXPECT_EQ(broken.last, EditOutcome::breakKey);
  EXPECT_EQ(broken.editor.text, "ab");
}

TEST(LineEditor, RemovedCharactersLeaveBlanksOnTheScreen) {
  Edited run = edit(typed("abcdef") + HOME + DEL);
  // Compares 13 cells: 6 of the prompt, 5 letters, the cell the f has left and one more.
  // screenLine is used because it keeps the blanks at the end.
  EXPECT_EQ(screenLine(run.screen, 1).substr(0, 13), "Part? bcdef  ");
  run = edit(typed("abcdef") + LEFT + LEFT + CEND);
  EXPECT_EQ(trimmedLine(run.screen, 1), "Part? abcd");
  run = edit(typed("abcdef") + ESC);
  EXPECT_EQ(trimmedLine(run.screen, 1), "Part?");
  EXPECT_EQ(run.screen.column, 7);
}

TEST(LineEditor, EndOfEntryPutsTheCursorAfterTheLastCharacter) {
  Edited run = edit(typed("abc") + HOME);
  // The editor's start and text length give the place: column 7 plus 3 characters is column 10,
  // although Home had put the cursor back to 7.
  moveToEntryEnd(run.editor, run.screen);
  EXPECT_EQ(run.screen.row, 1);
  EXPECT_EQ(run.screen.column, 10);
}

TEST(LineEditor, EntryRunsOnOverTheNextLines) {
  // From column 7, 74 characters fill line 1 and the rest goes to line 2.
  Edited run = edit(typed(std::string(74, 'a') + std::string(26, 'b')));
  EXPECT_EQ(trimmedLine(run.screen, 1), "Part? " + std::string(74, 'a'));
  EXPECT_EQ(trimmedLine(run.screen, 2), std::string(26, 'b'));
  EXPECT_EQ(run.screen.row, 2);
  EXPECT_EQ(run.screen.column, 27);

  // Moving back over the line break and deleting shifts line 2 up into line 1.
  for (Key key : times(27, LEFT) + DEL) editEntry(run.editor, run.screen, key);
  EXPECT_EQ(run.screen.row, 1);
  EXPECT_EQ(run.screen.column, 80);
  EXPECT_EQ(trimmedLine(run.screen, 1), "Part? " + std::string(73, 'a') + "b");
  EXPECT_EQ(trimmedLine(run.screen, 2), std::string(25, 'b'));
}

TEST(LineEditor, EntryEndingInColumn80LeavesTheLineFull) {
  Edited run = edit(typed(std::string(74, 'a')));
  EXPECT_EQ(run.screen.row, 1);
  // Column 81 means that the line is full and the move to the next line is still pending; it
  // happens only when another character comes. Code that uses the column as a cell index has to
  // allow for this value.
  EXPECT_EQ(run.screen.column, 81);
  EXPECT_EQ(trimmedLine(run.screen, 2), "");
  editEntry(run.editor, run.screen, plainKey(KeyKind::left));
  EXPECT_EQ(run.screen.column, 80);
}

// Lines 1..23 hold markers, the prompt is on line 24.
ScreenModel promptOnLine24() {
  ScreenModel screen;
  screenClear(screen);
  for (int n = 1; n <= 23; ++n) screenPrintItem(screen, "mark " + std::to_string(n), Ending::endOfLine);
  for (char c : std::string_view("Part? ")) screenWriteChar(screen, static_cast<unsigned char>(c));
  return screen;
}

TEST(LineEditor, EntryRunningOffLine24ScrollsAndItsStartMovesUp) {
  Edited run = edit(typed(std::string(80, 'x')), promptOnLine24());
  EXPECT_EQ(trimmedLine(run.screen, 1), "mark 2");
  EXPECT_EQ(trimmedLine(run.screen, 22), "mark 23");
  EXPECT_EQ(trimmedLine(run.screen, 23), "Part? " + std::string(74, 'x'));
  EXPECT_EQ(trimmedLine(run.screen, 24), "xxxxxx");
  EXPECT_EQ(trimmedLine(run.screen, 25), "");
  EXPECT_EQ(run.editor.startRow, 23);

  // The moved start still anchors the entry: Home goes there, Esc blanks it all.
  for (Key key : HOME) editEntry(run.editor, run.screen, key);
  EXPECT_EQ(run.screen.row, 23);
  EXPECT_EQ(run.screen.column, 7);
  for (Key key : ESC) editEntry(run.editor, run.screen, key);
  EXPECT_EQ(trimmedLine(run.screen, 23), "Part?");
  EXPECT_EQ(trimmedLine(run.screen, 24), "");
}

TEST(LineEditor, PromptFillingLine24StartsTheEntryOnAScrolledLine) {
  ScreenModel screen;
  screenClear(screen);
  screen.row = 24;
  for (int i = 0; i < 80; ++i) screenWriteChar(screen, '?');
  Edited run = edit(Keys{}, screen);
  EXPECT_EQ(run.screen.row, 24);
  EXPECT_EQ(run.screen.column, 81);  // nothing typed: no scroll yet
  for (Key key : typed("ab")) editEntry(run.editor, run.screen, key);
  EXPECT_EQ(trimmedLine(run.screen, 23), std::string(80, '?'));
  EXPECT_EQ(trimmedLine(run.screen, 24), "ab");
  EXPECT_EQ(run.screen.column, 3);
}

TEST(LineEditor, EntryHoldsAtMost255Characters) {
  Edited run = edit(typed(std::string(300, 'a')));
  EXPECT_EQ(run.editor.text, std::string(255, 'a'));
  // The 300 - 255 = 45 characters that do not fit ring once each and are dropped.
  EXPECT_EQ(run.bells, 45);

  // At the limit only keys that would make the text longer are refused; overwriting keeps the
  // length and is taken. The first character shows whether a key changed the start of the text.
  struct Case {
    const char* what;
    Keys keys;
    int bells;
    char first;
  } cases[] = {
      {"overwriting in the middle is taken", HOME + typed("b"), 0, 'b'},
      {"inserting is refused", HOME + INS + typed("b"), 1, 'a'},
      {"Right at the end is refused", RIGHT, 1, 'a'},
      {"Tab at the end rings once", TAB, 1, 'a'},
  };
  for (const Case& c : cases) {
    const Edited full = edit(typed(std::string(255, 'a')) + c.keys);
    EXPECT_EQ(full.editor.text.size(), 255u) << c.what;
    EXPECT_EQ(full.bells, c.bells) << c.what;
    EXPECT_EQ(full.editor.text[0], c.first) << c.what;
  }

  // A tab near the limit takes the blanks that fit.
  const Edited tabbed = edit(typed(std::string(250, 'a')) + TAB);
  // The next tab stop after 250 is 256, which needs 6 blanks. Only 5 fit, and the key rings once
  // for the rest.
  EXPECT_EQ(tabbed.editor.text, std::string(250, 'a') + "     ");
  EXPECT_EQ(tabbed.bells, 1);
}

// Any sequence of keys keeps the entry within its limit and the screen showing
// exactly the entry from its start, with the cursor on the edit position.
TEST(LineEditor, RandomKeysKeepTheEntryAndTheScreenInStep) {
  // A fixed seed gives the same keys in every run, so a failing round can be repeated.
  std::mt19937 random(20261224);
  // Enter and Break are left out because they end the entry.
  const KeyKind kinds[] = {KeyKind::backspace, KeyKind::del,      KeyKind::insert,     KeyKind::left,
                           KeyKind::right,     KeyKind::home,     KeyKind::end,        KeyKind::ctrlLeft,
                           KeyKind::ctrlRight, KeyKind::ctrlEnd,  KeyKind::escape,     KeyKind::tab,
                           KeyKind::up,        KeyKind::function, KeyKind::noCharacter};
  for (int round = 0; round < 40; ++round) {
    Edited run = edit(Keys{}, round % 2 ? promptOnLine24() : promptedScreen(20));
    for (int n = 0; n < 2000; ++n) {
      // Picks 0 to 24 type a byte from 32 to 255. Picks 25 to 39 are 15 values in a row, so pick %
      // 15 reaches each kind exactly once; a change to the list of kinds needs new numbers here
      // and below.
      const unsigned pick = random() % 40;
      const Key key =
          pick < 25 ? characterKey(static_cast<unsigned char>(32 + random() % 224)) : plainKey(kinds[pick % 15]);
      editEntry(run.editor, run.screen, key);
      const LineEditor& e = run.editor;
      ASSERT_LE(e.text.size(), entryLimit);
      ASSERT_LE(e.cursor, e.text.size());
      ASSERT_GE(e.startRow, 1);
      ASSERT_GE(run.screen.row, 1);
      ASSERT_LE(run.screen.row, textRows);
      ASSERT_GE(run.screen.column, 1);
      // One more than the width, for a full line with its line change pending.
      ASSERT_LE(run.screen.column, screenColumns + 1);
    }
    const LineEditor& e = run.editor;
    // Index of the entry's first cell counted through the whole screen from 0: row 23, column 7
    // gives 22 * 80 + 6 = 1766. Counting on from there follows the entry over line ends.
    const long start = (e.startRow - 1) * 80L + (e.startColumn - 1);
    std::string shown;
    for (std::size_t i = 0; i < e.text.size(); ++i)
      shown += static_cast<char>(run.screen.cells[(start + i) / 80][(start + i) % 80]);
    EXPECT_EQ(shown, e.text) << "round " << round;
    EXPECT_EQ(trimmedLine(run.screen, 25), "") << "round " << round;
  }
}

}  // namespace
