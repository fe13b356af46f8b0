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
      // Bytes from 128 up are the glyphs of a name or cell, kept for the caller to show.
      {"\x80\x9b\xa0\xff", "\x80\x9b\xa0\xff"},
      {"FUS\xC3\xA9", "FUS\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
}

}  // namespace
