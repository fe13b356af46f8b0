// The console on a real terminal: the console driver run in a pseudo-terminal,
// its screen read through a terminal emulator.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "tests/support/pty_session.h"

namespace {

const std::string shellLine = "shell line before the run";

// Descriptions that name different keys: xterm's names the keypad and the
// Ctrl+arrows, tmux's the Ctrl+arrows but not the keypad, screen's neither.
const std::string describedTerminals[] = {"xterm-256color", "tmux-256color", "screen"};

std::unique_ptr<PtySession> startDriver(std::vector<std::string> environment = {},
                                        std::vector<std::string> arguments = {}) {
  PtyOptions options;
  options.argv = {CONSOLE_DRIVER};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = std::move(environment);
  return std::make_unique<PtySession>(options);
}

// The glyphs of bytes first..last as the screen should show them.
std::string glyphsOf(int first, int last) {
  std::string bytes;
  for (int byte = first; byte <= last; ++byte) bytes += static_cast<char>(byte);
  return cp437ToUtf8(bytes);
}

// The code points of a UTF-8 line, one per screen column.
std::u32string codePoints(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    out += c;
    i += length;
  }
  return out;
}

int bellsIn(const std::string& output) { return static_cast<int>(std::count(output.begin(), output.end(), '\a')); }

// Pumps until the terminal has rung the bell count times in all, or the time is up.
void waitForBells(PtySession& s, int count, int timeoutMs = 3000) {
  for (int waited = 0; bellsIn(s.output()) < count && waited < timeoutMs; waited += 10) s.pump(10);
}

// Pumps until line row shows exactly text; false when the time is up.
bool waitForLine(PtySession& s, int row, const std::string& text, int timeoutMs = 3000) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (s.line(row) == text) return true;
    s.pump(10);
  }
  return s.line(row) == text;
}

// The driver prints every byte 1..255 in lines 1 to 4, then asks "Entry? " on line 5.
TEST(RealTerminal, ShowsEveryByteAsItsGlyphLightGreyOnBlue) {
  auto s = startDriver();
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();

  // Control bytes (ESC, CR, LF, BS, BEL among them) show as glyphs and move nothing.
  EXPECT_EQ(s->line(1), glyphsOf(1, 80));
  EXPECT_EQ(s->line(2), glyphsOf(81, 160));
  EXPECT_EQ(s->line(3), glyphsOf(161, 240));
  EXPECT_EQ(s->line(4), glyphsOf(241, 255));
  EXPECT_EQ(s->line(5), "Entry?");
  EXPECT_EQ(s->cursorRow(), 5);
  EXPECT_EQ(s->cursorColumn(), 8);

  struct Glyph {
    int row, column;
    char32_t shown;
  };
  const Glyph glyphs[] = {
      {1, 1, U'\u263A'},  {1, 7, U'\u2022'},  {1, 10, U'\u25D9'}, {1, 13, U'\u266A'}, {1, 27, U'\u2190'}, {1, 65, U'A'},
      {2, 47, U'\u2302'}, {2, 50, U'\u00E9'}, {3, 16, U'\u2591'}, {3, 59, U'\u2588'}, {4, 15, U'\u00A0'},
  };
  for (const Glyph& g : glyphs) {
    std::u32string row = codePoints(s->line(g.row));
    ASSERT_GE(row.size(), static_cast<size_t>(g.column)) << "row " << g.row;
    EXPECT_EQ(static_cast<uint32_t>(row[g.column - 1]), static_cast<uint32_t>(g.shown))
        << "row " << g.row << " column " << g.column;
  }

  const int cells[][2] = {{1, 1}, {1, 80}, {4, 16}, {13, 40}, {24, 1}, {25, 1}, {25, 80}};
  for (const auto& cell : cells) {
    CellColour c = s->colour(cell[0], cell[1]);
    EXPECT_EQ(c.foreground, 7) << "row " << cell[0] << " column " << cell[1];
    EXPECT_EQ(c.background, 4) << "row " << cell[0] << " column " << cell[1];  // blue in the emulator's palette
  }

  // Raw keys while the screen is up: Ctrl+C and Ctrl+Z reach the program as keys.
  termios running = s->settingsNow();
  EXPECT_EQ(running.c_lflag & (ISIG | ICANON | ECHO), 0u);
  // The shell's screen is kept aside.
  EXPECT_NE(s->output().find("\x1b[?1049h"), std::string::npos);
}

// NO_COLOR set and not empty, and a terminal without colours: the terminal's
// own colours everywhere, the same text.
TEST(RealTerminal, WithoutColoursTheTerminalKeepsItsOwn) {
  struct Case {
    std::vector<std::string> environment;
    int foreground, background;
  };
  const Case cases[] = {
      {{"NO_COLOR=1"}, -1, -1}, {{"TERM=vt100"}, -1, -1}, {{"NO_COLOR="}, 7, 4},  // empty: as if not set
  };
  for (const Case& c : cases) {
    auto s = startDriver(c.environment);
    ASSERT_TRUE(s->waitFor("Entry? ")) << c.environment[0] << "\n" << s->screenText();
    EXPECT_EQ(s->line(1), glyphsOf(1, 80)) << c.environment[0];
    EXPECT_EQ(s->line(4), glyphsOf(241, 255)) << c.environment[0];
    for (const auto& cell : {std::pair{1, 1}, {4, 16}, {13, 40}, {25, 80}}) {
      const CellColour colour = s->colour(cell.first, cell.second);
      EXPECT_EQ(colour.foreground, c.foreground) << c.environment[0] << " row " << cell.first;
      EXPECT_EQ(colour.background, c.background) << c.environment[0] << " row " << cell.first;
    }
    s->send("ok\r");
    EXPECT_TRUE(s->waitFor("Bytes: 6F 6B", 3000)) << c.environment[0] << "\n" << s->screenText();
  }
}

TEST(RealTerminal, LocaleWithoutUtf8ShowsASubstituteOutsidePrintableAscii) {
  auto s = startDriver({"LANG=C", "LC_ALL=C"});
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
  EXPECT_EQ(s->line(1), std::string(31, '?') + " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOP");
  EXPECT_EQ(s->line(2), "QRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~" + std::string(34, '?'));
  EXPECT_EQ(s->line(4), std::string(15, '?'));
}

TEST(RealTerminal, EntriesTypedWithTerminalKeySequences) {
  struct Case {
    const char* name;
    std::string keys;
    std::string bytes;  // as the driver shows what was entered
  };
  const Case cases[] = {
      // Left in both forms, Ins, Home, End, Backspace 127.
      {"insert and overwrite", "abc\x1bOD\x1b[D\x1b[2~X\x1bOHZ\x1b[Fd\x7f\r", "Bytes: 5A 58 62 63"},
      // xterm's Ctrl+Left, Ctrl+End, Ctrl+Right; Home and Del; End and Right add a blank.
      {"word keys",
       "one two\x1b[1;5D\x1b[1;5F"
       "3\x1b[H\x1b[3~\x1b[1;5CX\x1bOF\x1bOC!\r",
       "Bytes: 6E 65 20 58 20 21"},
      // Backspace as Ctrl+H; a typed e-acute is stored as its code page 437 byte.
      {"code page 437 byte", "cafx\b\xc3\xa9\r", "Bytes: 63 61 66 82"},
      // Function keys in both forms are ignored.
      {"function keys",
       "a\x1bOP\x1b[15~\x1b[24~"
       "b\r",
       "Bytes: 61 62"},
      // Tab to the next multiple of 8.
      {"tab", "ab\tc\r", "Bytes: 61 62 20 20 20 20 20 20 63"},
  };
  for (const std::string& term : describedTerminals) {
    auto s = startDriver({"TERM=" + term});
    ASSERT_TRUE(s->waitFor("Entry? ")) << term << "\n" << s->screenText();
    for (const Case& c : cases) {
      s->send(c.keys);
      EXPECT_TRUE(s->waitFor(c.bytes, 3000)) << term << ": " << c.name << "\n" << s->screenText();
    }
  }
}

// keypad(stdscr, TRUE) puts the keypad in application mode, where it sends
// ESC O and a letter: p..y for 0..9, j..o for * + , - . /, X for =, a blank
// for Space, I for Tab and M for Enter.
TEST(RealTerminal, KeypadInApplicationModeTypesItsCharactersAndEnterEndsTheEntry) {
  const std::string keypad =
      "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"
      "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX\x1bO \x1bOI";
  for (const std::string& term : describedTerminals) {
    auto s = startDriver({"TERM=" + term});
    ASSERT_TRUE(s->waitFor("Entry? ")) << term << "\n" << s->screenText();
    EXPECT_NE(s->output().find("\x1b="), std::string::npos) << term;  // application keypad asked for
    // Between quotes, so that the keypad's comma is taken too; Tab fills to 24 characters.
    s->send("\"5" + keypad + "\"\x1bOM");
    EXPECT_TRUE(s->waitFor("Bytes: 35 30 31 32 33 34 35 36 37 38 39 2A 2B 2C 2D 2E 2F 3D 20 20 20 20 20", 3000))
        << term << "\n"
        << s->screenText();
    // Keypad Enter on an empty entry ends the entries, as Enter does.
    s->send("\x1bOM");
    EXPECT_TRUE(s->waitFor("push a key", 3000)) << term << "\n" << s->screenText();
    EXPECT_EQ(bellsIn(s->output()), 0) << term;
  }
}

// Also with ESCDELAY set but empty, which gives no delay of its own.
TEST(RealTerminal, EscAloneErasesTheEntryAtOnce) {
  for (const std::vector<std::string>& environment : {std::vector<std::string>{}, {"ESCDELAY="}}) {
    auto s = startDriver(environment);
    ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
    s->send("junk");
    ASSERT_TRUE(s->waitFor("Entry? junk", 3000));
    s->send("\x1b");
    EXPECT_TRUE(waitForLine(*s, 5, "Entry?", 700)) << s->screenText();  // well within a second
    s->send("ok\r");
    EXPECT_TRUE(s->waitFor("Bytes: 6F 6B", 3000)) << s->screenText();
  }
}

// ESCDELAY is ncurses' own setting: with 3 seconds, Esc waits that long for
// a key to follow, and a letter half a second later makes Alt with it.
TEST(RealTerminal, EscDelayFromTheEnvironmentIsHonoured) {
  auto s = startDriver({"ESCDELAY=3000"});
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
  s->send("junk");
  ASSERT_TRUE(s->waitFor("Entry? junk", 3000));
  s->send("\x1b");
  s->pump(500);
  EXPECT_EQ(s->line(5), "Entry? junk");
  s->send("q");
  waitForBells(*s, 1);
  EXPECT_EQ(bellsIn(s->output()), 1);
  EXPECT_EQ(s->line(5), "Entry? junk");
  s->send("\r");
  EXPECT_TRUE(s->waitFor("Bytes: 6A 75 6E 6B", 3000)) << s->screenText();
}

// Keys typed before the program has shown anything are decoded whole,
// sequences the terminal description does not name included (screen's names
// no Ctrl+arrows): none is lost or read in pieces.
TEST(RealTerminal, KeysTypedAheadOfTheFirstFrameAreKept) {
  PtyOptions options;
  // The keys are in the terminal before the driver starts.
  options.argv = {"/bin/sh", "-c", "sleep 0.5; exec \"$0\"", CONSOLE_DRIVER};
  options.environment = {"TERM=screen"};
  PtySession s(options);
  s.send("one two\x1b[1;5DX\r");
  EXPECT_TRUE(s.waitFor("Bytes: 6F 6E 65 20 58 77 6F", 5000)) << s.screenText();
  EXPECT_EQ(bellsIn(s.output()), 0);
  s.send("\r");
  EXPECT_TRUE(s.waitFor("push a key", 3000)) << s.screenText();
}

// Two Esc presses that reach the program together are two erasures, not Alt with Esc.
TEST(RealTerminal, EscTwiceInARowErasesEachTime) {
  for (const std::string& term : describedTerminals) {
    auto s = startDriver({"TERM=" + term});
    ASSERT_TRUE(s->waitFor("Entry? ")) << term << "\n" << s->screenText();
    s->send("one");
    ASSERT_TRUE(s->waitFor("Entry? one", 3000)) << term;
    s->send("\x1b\x1b");
    EXPECT_TRUE(waitForLine(*s, 5, "Entry?", 700)) << term << "\n" << s->screenText();
    s->send("two");
    ASSERT_TRUE(s->waitFor("Entry? two", 3000)) << term;
    s->send("\x1b\x1b");
    EXPECT_TRUE(waitForLine(*s, 5, "Entry?", 700)) << term << "\n" << s->screenText();
    s->pump(100);  // a swallowed or delayed second Esc would show by now
    s->send("ok\r");
    EXPECT_TRUE(s->waitFor("Bytes: 6F 6B", 3000)) << term << "\n" << s->screenText();
    EXPECT_EQ(bellsIn(s->output()), 0) << term;
  }
}

TEST(RealTerminal, KeysTheEntryRefusesRingTheBell) {
  struct Case {
    const char* name;
    std::string key;
  };
  const Case cases[] = {
      {"character outside code page 437", "\xe2\x82\xac"},  // the euro sign
      {"control-code glyph", "\xe2\x98\xba"},               // a smiley is shown, not typed
      {"Up arrow", "\x1bOA"},
      {"Page Down", "\x1b[6~"},
      {"Alt with a letter", "\x1bq"},
      {"Shift with an arrow", "\x1b[1;2D"},
      {"Ctrl with a letter", "\x01"},
      // Alt with a key that is not a letter, as terminals send it: Esc first.
      {"Alt with a digit",
       "\x1b"
       "1"},
      {"Alt with minus", "\x1b-"},
      {"Alt with Space", "\x1b "},
      {"Alt with Backspace", "\x1b\x7f"},
      {"Alt with Backspace as Ctrl+H", "\x1b\b"},
      {"Alt with Tab", "\x1b\t"},
      {"Alt with Enter", "\x1b\r"},
      {"Alt with a Ctrl letter", "\x1b\x01"},
      {"Alt with e-acute", "\x1b\xc3\xa9"},
      {"Alt with [", "\x1b["},
      {"Alt with Shift and O", "\x1bO"},
      // Sequences no description names: swallowed whole.
      {"unknown CSI key", "\x1b[99~"},
      {"CSI with private parameters", "\x1b[>0;95;0c"},
      {"CSI with an intermediate", "\x1b[2 q"},
      {"arrow with an unknown modifier", "\x1b[1;9D"},
      {"unknown SS3 key", "\x1bOZ"},
      {"SS3 key with a modifier", "\x1bO5R"},
  };
  for (const std::string& term : describedTerminals) {
    auto s = startDriver({"TERM=" + term});
    ASSERT_TRUE(s->waitFor("Entry? ")) << term << "\n" << s->screenText();
    s->send("a");
    ASSERT_TRUE(s->waitFor("Entry? a", 3000)) << term;
    for (const Case& c : cases) {
      const int before = bellsIn(s->output());
      s->send(c.key);
      waitForBells(*s, before + 1);
      s->pump(50);
      EXPECT_EQ(bellsIn(s->output()), before + 1) << term << ": " << c.name;
      EXPECT_EQ(s->line(5), "Entry? a") << term << ": " << c.name;
    }
    s->send("b\r");
    EXPECT_TRUE(s->waitFor("Bytes: 61 62", 3000)) << term << "\n" << s->screenText();
  }
}

// Ctrl+L draws the whole screen anew and is not a key of the entry.
TEST(RealTerminal, CtrlLRedrawsTheWholeScreen) {
  auto s = startDriver();
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
  s->send("ab");
  ASSERT_TRUE(s->waitFor("Entry? ab", 3000));
  const size_t before = s->output().size();
  const int bells = bellsIn(s->output());
  s->send("\x0c");
  for (int waited = 0; s->output().find(glyphsOf(241, 255), before) == std::string::npos && waited < 3000;
       waited += 10) {
    s->pump(10);
  }
  const std::string redraw = s->output().substr(before);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find(glyphsOf(1, 80)), std::string::npos);
  s->send("c\r");
  EXPECT_TRUE(s->waitFor("Bytes: 61 62 63", 3000)) << s->screenText();
  EXPECT_EQ(bellsIn(s->output()), bells);
}

// Only what changed goes to the terminal: a typed character is that one byte,
// also once the screen has been drawn anew after Ctrl+L, a larger terminal,
// and the enlarge notice.
TEST(RealTerminal, ATypedCharacterIsOneByteAlsoAfterTheScreenIsDrawnAnew) {
  auto s = startDriver();
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
  std::string typed;
  // Types c and checks both the screen and what reached the terminal for it.
  auto type = [&](char c) {
    typed += c;
    const size_t before = s->output().size();
    s->send(std::string(1, c));
    EXPECT_TRUE(waitForLine(*s, 5, "Entry? " + typed)) << s->screenText();
    s->pump(100);  // anything else the key caused would be here by now
    EXPECT_EQ(s->output().substr(before), std::string(1, c)) << "after " << typed;
  };
  auto redrawn = [&](const char* what) {
    ASSERT_TRUE(s->waitFor("Entry? " + typed, 3000)) << what << "\n" << s->screenText();
    s->pump(200);
    EXPECT_EQ(s->line(1), glyphsOf(1, 80)) << what;
    EXPECT_EQ(s->line(4), glyphsOf(241, 255)) << what;
    EXPECT_EQ(s->colour(25, 80).background, 4) << what;
  };
  type('a');
  s->send("\x0c");
  redrawn("Ctrl+L");
  type('b');
  s->resize(30, 100);
  redrawn("larger terminal");
  type('c');
  s->resize(20, 60);
  ASSERT_TRUE(s->waitFor("Please enlarge", 3000)) << s->screenText();
  s->resize(25, 80);
  redrawn("after the enlarge notice");
  type('d');
  s->send("\r");
  EXPECT_TRUE(s->waitFor("Bytes: 61 62 63 64", 3000)) << s->screenText();
  EXPECT_EQ(bellsIn(s->output()), 0);
}

// An 80 x 24 terminal shows lines 1 to 24 exactly as an 80 x 25 one: text,
// colours and cursor, also when line 24 is full to its last column and when
// the text area scrolls.
TEST(RealTerminal, EightyByTwentyFourShowsTheTextAreaAsEightyByTwentyFive) {
  std::unique_ptr<PtySession> sessions[2];
  const int rows[2] = {25, 24};
  for (int i = 0; i < 2; ++i) {
    PtyOptions options;
    options.argv = {CONSOLE_DRIVER};
    options.rows = rows[i];
    sessions[i] = std::make_unique<PtySession>(options);
    ASSERT_TRUE(sessions[i]->waitFor("Entry? ")) << rows[i] << " lines\n" << sessions[i]->screenText();
  }
  auto expectSame = [&](const std::string& when) {
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(sessions[1]->line(row), sessions[0]->line(row)) << when << ", line " << row;
      for (int column = 1; column <= 80; ++column) {
        const CellColour wide = sessions[0]->colour(row, column), narrow = sessions[1]->colour(row, column);
        ASSERT_TRUE(wide.foreground == 7 && wide.background == 4) << when << ", line " << row << " column " << column;
        ASSERT_TRUE(narrow.foreground == 7 && narrow.background == 4)
            << when << ", line " << row << " column " << column;
      }
    }
    EXPECT_EQ(sessions[1]->cursorRow(), sessions[0]->cursorRow()) << when;
    EXPECT_EQ(sessions[1]->cursorColumn(), sessions[0]->cursorColumn()) << when;
  };
  // Ten entries bring the prompt to line 24; 73 characters fill that line.
  std::string entries;
  for (int i = 0; i < 10; ++i) entries += "e\r";
  const std::string full = "Entry? " + std::string(73, 'x');
  struct Step {
    std::string keys, line24, when;
  };
  const Step steps[] = {
      {entries, "Entry?", "prompt on line 24"},
      {std::string(73, 'x'), full, "line 24 full"},
      {"y", "y", "scrolled by the entry"},
      {"\r", "Entry?", "scrolled by the answer"},
  };
  for (const Step& step : steps) {
    for (auto& s : sessions) {
      s->send(step.keys);
      EXPECT_TRUE(waitForLine(*s, 24, step.line24)) << step.when << "\n" << s->screenText();
      s->pump(100);
    }
    expectSame(step.when);
  }
  EXPECT_THAT(sessions[1]->line(23), testing::EndsWith(" 78 78 79"));
  EXPECT_EQ(sessions[1]->screenText().find("Please enlarge"), std::string::npos);
}

int occurrences(const std::string& output, const std::string& sequence) {
  int count = 0;
  for (size_t at = output.find(sequence); at != std::string::npos; at = output.find(sequence, at + 1)) ++count;
  return count;
}

// The terminal is taken once: the alternate screen and the keypad are asked
// for once, and later screens and keys send only what changed, whichever
// description the terminal has.
TEST(RealTerminal, TheTerminalIsSetUpOnceAndLaterScreensSendOnlyTheirChanges) {
  const std::string alternateScreen = "\x1b[?1049h", keypadTransmit = "\x1b[?1h\x1b=";
  for (const std::string& term : describedTerminals) {
    auto s = startDriver({"TERM=" + term});
    ASSERT_TRUE(s->waitFor("Entry? ")) << term << "\n" << s->screenText();
    s->pump(100);
    const size_t firstFrame = s->output().size();
    s->send("ab");
    ASSERT_TRUE(waitForLine(*s, 5, "Entry? ab")) << term << "\n" << s->screenText();
    s->pump(100);
    EXPECT_EQ(s->output().substr(firstFrame), "ab") << term;  // the typed characters alone
    s->send("\r");
    ASSERT_TRUE(s->waitFor("Bytes: 61 62", 3000)) << term << "\n" << s->screenText();
    s->pump(100);
    EXPECT_EQ(occurrences(s->output(), alternateScreen), 1) << term;
    EXPECT_EQ(occurrences(s->output(), keypadTransmit), 1) << term;
    EXPECT_EQ(s->output().find("\x1b[?", firstFrame), std::string::npos) << term;  // no mode asked for again
  }
}

TEST(RealTerminal, QuitGivesBackTheShellScreenAndSettings) {
  auto s = startDriver();
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
  s->send("\r");
  ASSERT_TRUE(s->waitFor("push a key", 3000)) << s->screenText();
  s->send("k");
  EXPECT_EQ(s->waitExit(), 0);
  EXPECT_TRUE(sameSettings(s->settingsNow(), s->settingsAtStart()));
  EXPECT_EQ(s->line(1), shellLine);
  EXPECT_EQ(s->line(2), "driver ended with 0");
  CellColour c = s->colour(1, 1);
  EXPECT_EQ(c.foreground, -1);
  EXPECT_EQ(c.background, -1);
  EXPECT_NE(s->output().find("\x1b[?1049l"), std::string::npos);
}

TEST(RealTerminal, BreakKeyEndsTheEntryAndGivesBackTheTerminal) {
  // Ctrl+C right behind Esc still breaks: it is not taken as Alt with a key.
  for (const std::string keys : {"ab\x03", "ab\x1b\x03"}) {
    auto s = startDriver();
    ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
    s->send(keys);
    EXPECT_EQ(s->waitExit(), 3) << s->screenText();
    EXPECT_NE(s->output().find("*Break*"), std::string::npos);
    EXPECT_TRUE(sameSettings(s->settingsNow(), s->settingsAtStart()));
    EXPECT_EQ(s->line(1), shellLine);
  }
}

TEST(RealTerminal, EndingSignalDuringAnEntryGivesBackTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    auto s = startDriver();
    ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
    s->send("ab");
    ASSERT_TRUE(s->waitFor("Entry? ab", 3000));
    s->signal(sig);
    EXPECT_EQ(s->waitExit(), 100 + sig) << "signal " << sig;
    EXPECT_TRUE(sameSettings(s->settingsNow(), s->settingsAtStart())) << "signal " << sig;
    EXPECT_EQ(s->line(1), shellLine) << "signal " << sig;
  }
}

TEST(RealTerminal, ClosedTerminalEndsTheRun) {
  // The kernel's hang-up signal and the end of input race: either ends the run.
  {
    auto s = startDriver();
    ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
    s->closeTerminal();
    EXPECT_THAT(s->waitExit(5000), testing::AnyOf(100 + SIGHUP, 10));
  }
  // With hang-ups ignored, only the end of input can end it.
  auto s = startDriver({}, {"--ignore-hangup"});
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
  s->closeTerminal();
  EXPECT_EQ(s->waitExit(5000), 10);
}

TEST(RealTerminal, ResizeFollowedAndScreenBackWholeWhenLargeEnough) {
  auto s = startDriver();
  ASSERT_TRUE(s->waitFor("Entry? ")) << s->screenText();
  s->send("abc");
  ASSERT_TRUE(s->waitFor("Entry? abc", 3000));

  // Larger at once: drawn anew, the screen stays 80 x 25 at the top left, its
  // colours fill the rest of the terminal.
  const size_t before = s->output().size();
  s->resize(30, 100);
  s->pump(300);
  EXPECT_NE(s->output().find("\x1b[2J", before), std::string::npos);
  EXPECT_NE(s->output().find(glyphsOf(1, 80), before), std::string::npos);
  EXPECT_EQ(s->line(1), glyphsOf(1, 80));
  EXPECT_EQ(s->line(26), "");
  EXPECT_EQ(s->colour(25, 80).background, 4);
  EXPECT_EQ(s->colour(1, 81).background, 4);
  EXPECT_EQ(s->colour(30, 100).background, 4);

  s->resize(20, 60);
  ASSERT_TRUE(s->waitFor("Please enlarge the terminal to 80 x 24", 3000)) << s->screenText();
  EXPECT_EQ(s->screenText().find(glyphsOf(1, 20)), std::string::npos);

  s->resize(30, 100);
  ASSERT_TRUE(s->waitFor("Entry? abc", 3000)) << s->screenText();
  EXPECT_EQ(s->line(1), glyphsOf(1, 80));
  EXPECT_EQ(s->line(4), glyphsOf(241, 255));
  EXPECT_EQ(s->cursorRow(), 5);
  EXPECT_EQ(s->cursorColumn(), 11);
  EXPECT_EQ(s->colour(25, 80).background, 4);
  EXPECT_EQ(s->colour(1, 81).background, 4);  // the screen stays 80 x 25 at the top left
  EXPECT_EQ(s->colour(26, 1).background, 4);
  EXPECT_EQ(s->line(26), "");
  EXPECT_EQ(s->line(1).size(), glyphsOf(1, 80).size());  // nothing beyond column 80

  s->send("d\r");
  EXPECT_TRUE(s->waitFor("Bytes: 61 62 63 64", 3000)) << s->screenText();
}

TEST(RealTerminal, UnusableTerminalIsReportedBeforeAnythingIsShown) {
  struct Case {
    std::vector<std::string> environment;
    std::string reason;
  };
  const Case cases[] = {
      {{"TERM=no-such-terminal"}, "the terminal type is unknown"},
      {{"TERM"}, "TERM is not set"},
      {{"TERM="}, "TERM is not set"},
      {{"TERM=dumb"}, "the terminal cannot place the cursor"},
      // Everything of xterm but cursor addressing: nothing of its set-up is sent.
      {{"TERM=xterm-nocup"}, "the terminal cannot place the cursor"},
  };
  for (const Case& c : cases) {
    auto s = startDriver(c.environment);
    EXPECT_EQ(s->waitExit(), 2) << c.environment[0];
    EXPECT_EQ(s->output(), shellLine + "\r\nIllegal function call: " + c.reason + "\r\n") << c.environment[0];
    EXPECT_TRUE(sameSettings(s->settingsNow(), s->settingsAtStart())) << c.environment[0];
  }
}

// An interactive bash, with job control for a stopped driver to come back
// to, that has started the driver and typed "xy" at its entry.
void startDriverFromShell(std::unique_ptr<PtySession>& session) {
  PtyOptions options;
  options.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
  options.environment = {"PS1=$ "};
  session = std::make_unique<PtySession>(options);
  PtySession& s = *session;
  ASSERT_TRUE(s.waitFor("$")) << s.screenText();
  s.send(std::string(CONSOLE_DRIVER) + "\r");
  ASSERT_TRUE(s.waitFor("Entry? ")) << s.screenText();
  s.send("xy");
  ASSERT_TRUE(s.waitFor("Entry? xy", 3000));
}

// Back at the entry after fg: the screen whole, the entry taking keys, and
// the driver, then the shell, ending as they should.
void expectWholeScreenThenEnd(PtySession& s) {
  EXPECT_EQ(s.line(1), glyphsOf(1, 80));
  EXPECT_EQ(s.colour(25, 80).background, 4);
  s.send("z\r");
  EXPECT_TRUE(s.waitFor("Bytes: 78 79 7A", 3000)) << s.screenText();
  s.send("\r");
  ASSERT_TRUE(s.waitFor("push a key", 3000)) << s.screenText();
  s.send("k");  // one key, no Enter
  EXPECT_TRUE(s.waitFor("driver ended with 0", 3000)) << s.screenText();
  s.send("exit\r");
  EXPECT_EQ(s.waitExit(), 0);
}

TEST(RealTerminal, CtrlZSuspendsToTheShellAndTheScreenComesBackWhole) {
  std::unique_ptr<PtySession> session;
  ASSERT_NO_FATAL_FAILURE(startDriverFromShell(session));
  PtySession& s = *session;

  s.send("\x1a");
  ASSERT_TRUE(s.waitFor("Stopped", 3000)) << s.screenText();
  EXPECT_NE(s.screenText().find(shellLine), std::string::npos);

  s.send("fg\r");
  ASSERT_TRUE(s.waitFor("Entry? xy", 3000)) << s.screenText();
  expectWholeScreenThenEnd(s);
}

// SIGTSTP from outside stops the program as Ctrl+Z does, also while it
// sleeps waiting for a key; SIGSTOP, which the program cannot see, stops it
// with the terminal left as it was, and bash then has the terminal in its own
// cooked mode. After fg the screen is whole and the keys raw again.
TEST(RealTerminal, StopSignalSuspendsToTheShellAndTheScreenComesBackWhole) {
  for (int sig : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(sig == SIGSTOP ? "SIGSTOP" : "SIGTSTP");
    std::unique_ptr<PtySession> session;
    ASSERT_NO_FATAL_FAILURE(startDriverFromShell(session));
    PtySession& s = *session;
    s.pump(1200);  // past the half second after which a wait for a key reads anew

    // The driver is the shell's only child.
    std::ifstream children("/proc/" + std::to_string(s.pid()) + "/task/" + std::to_string(s.pid()) + "/children");
    int driver = 0;
    ASSERT_TRUE(children >> driver);
    ASSERT_EQ(kill(driver, sig), 0);
    ASSERT_TRUE(s.waitFor("Stopped", 3000)) << s.screenText();
    if (sig == SIGTSTP) {
      EXPECT_NE(s.screenText().find(shellLine), std::string::npos);  // the shell's own screen
    }

    s.send("fg\r");
    for (int waited = 0; s.screenText().find("Stopped") != std::string::npos && waited < 3000; waited += 20) {
      s.pump(20);
    }
    EXPECT_TRUE(s.waitFor("Entry? xy", 3000)) << s.screenText();
    EXPECT_EQ(s.screenText().find("Stopped"), std::string::npos) << s.screenText();
    EXPECT_EQ(s.settingsNow().c_lflag & (ISIG | ICANON | ECHO), 0u);
    expectWholeScreenThenEnd(s);
  }
}

}  // namespace
