#include "terminal/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, ControlCharactersBecomeQuestionMarksAndNothingElseChanges) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"", ""},
      {"parts.csv", "parts.csv"},
      {"\x1b[2J", "?[2J"},
      {std::string("a\0b", 3), "a?b"},
      {"\t\r\n", "???"},
      {"\x1f \x7f~", "? ?~"},
      // The C1 controls, which a terminal acts on as on ESC sequences: in
      // UTF-8 each is one mark for its two bytes...
      {"\xC2\x80 \xC2\x9B"
       "2J \xC2\x9F",
       "? ?2J ?"},
      // ...and a raw byte 0x80 to 0x9F of a name that is not UTF-8 is one too
      // (0x9B alone is CSI to an eight-bit terminal).
      {"\x80\x9b\xa0\xff", "??\xa0\xff"},
      {"\x9b"
       "2J\x9d"
       "0;x\x9c",
       "?2J?0;x?"},
      // Well-formed UTF-8 stays as it is, also where its later bytes lie in
      // 0x80 to 0x9F: é, no-break space, ¿, €, ⛄, Cyrillic р, 😀.
      {"FUS\xC3\xA9", "FUS\xC3\xA9"},
      {"\xC2\xA0\xC2\xBF\xE2\x82\xAC\xE2\x9B\x84\xD1\x80\xF0\x9F\x98\x80",
       "\xC2\xA0\xC2\xBF\xE2\x82\xAC\xE2\x9B\x84\xD1\x80\xF0\x9F\x98\x80"},
      // Latin-1 letters stay, for a terminal that shows them.
      {"M\xFCller \xC9", "M\xFCller \xC9"},
      // Bytes that form no UTF-8 character are taken one by one: a character
      // cut short, an overlong ESC or CSI, a surrogate, past U+10FFFF.
      {"\xE2\x82x", "\xE2?x"},
      {"\xC2", "\xC2"},
      {"\xC2\x1b[2J", "\xC2?[2J"},
      {"\xC0\x9B[2J", "\xC0?[2J"},
      {"\xE0\x82\x9B", "\xE0??"},
      {"\xED\xA0\x80", "\xED\xA0?"},
      {"\xF4\x90\x80\x80", "\xF4???"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
    // Names shown inside a message are shown again with it.
    EXPECT_EQ(shownText(c.shown), c.shown) << c.shown;
  }
}

TEST(ShownText, ShownLinesKeepTheirLineEnds) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"", ""},
      {"\n\n", "\n\n"},
      {"binwise: a\x1b[2J.csv:3: x\nbinwise: \xC2\x9B"
       "2J\r\n",
       "binwise: a?[2J.csv:3: x\nbinwise: ?2J?\n"},
      {"no end \x9b", "no end ?"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownLines(c.text), c.shown) << c.shown;
}

// A character a message names shows itself only where a reader can see it;
// a blank or an invisible mark in quotes would look like nothing, or like a
// space.
TEST(ShownText, CharacterShownByItselfOnlyWhereItShows) {
  const struct {
    char32_t c;
    std::string shown;
  } cases[] = {
      {U'A', "\"A\" (U+0041)"},
      {U'\u00A1', "\"\xC2\xA1\" (U+00A1)"},
      {U'\U0001F600', "\"\xF0\x9F\x98\x80\" (U+1F600)"},
      {U' ', "U+0020"},
      {U'\x7F', "U+007F"},
      {U'\u0085', "U+0085"},
      {U'\u00A0', "U+00A0"},
      {U'\u200B', "U+200B"},
      {U'\u2028', "U+2028"},
      {U'\u202F', "U+202F"},
      {U'\u3000', "U+3000"},
      {U'\uFEFF', "U+FEFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(characterShown(c.c), c.shown) << c.shown;
}

}  // namespace
