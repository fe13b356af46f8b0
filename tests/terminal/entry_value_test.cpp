/*
 * Runs tables of typed lines and file fields through the converters and compares refusal and value
 * with the expected ones. Typed lines go to convertTextEntry, convertNumberEntry or
 * convertIntegerEntry, which take or refuse the line as a whole; file fields go to readFileNumber,
 * which takes what it can from the front and reports only overflow. Values are not looked at where
 * a refusal is expected. Float results are compared by bit pattern, but the closing round trip
 * compares texts, because different floats can share one text.
 */
#include "terminal/entry_value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "terminal/number_format.h"
#include "terminal/number_grammar.h"

namespace {

constexpr auto none = EntryRefusal::none;
constexpr auto redo = EntryRefusal::redo;
constexpr auto overflow = EntryRefusal::overflow;
constexpr auto mismatch = EntryRefusal::typeMismatch;

// EXPECT_EQ on two of these results compares addresses, not letters. Equal refusals leave through
// the same return statement, so both sides of a comparison must come from this function and not
// from a literal in the test.
const char* name(EntryRefusal refusal) {
  switch (refusal) {
    case EntryRefusal::none:
      return "none";
    case EntryRefusal::redo:
      return "redo";
    case EntryRefusal::overflow:
      return "overflow";
    case EntryRefusal::typeMismatch:
      return "typeMismatch";
  }
  return "?";
}

// Same float, bit for bit (so a negative zero is not taken for zero).
::testing::AssertionResult sameFloat(float expected, float actual) {
  if (std::memcmp(&expected, &actual, sizeof expected) == 0) return ::testing::AssertionSuccess();
  // singleText shows a negative zero as a plain 0, so the streamed value follows in brackets to
  // make that difference visible.
  return ::testing::AssertionFailure() << "expected " << singleText(expected) << "(" << expected << ") got "
                                       << singleText(actual) << "(" << actual << ")";
}

// The redo refusal has an empty text, just like none, so an empty message does not mean that the
// entry was accepted.
TEST(RefusalMessage, TextsShownBeforeRedoFromStart) {
  EXPECT_STREQ(refusalMessage(none), "");
  EXPECT_STREQ(refusalMessage(redo), "");
  EXPECT_STREQ(refusalMessage(overflow), "Overflow");
  EXPECT_STREQ(refusalMessage(mismatch), "Type mismatch");
}

// Blanks around an unquoted text are dropped and a comma in it is refused. A quote as the first
// nonblank character keeps commas and blanks up to the next quote, or to the end of the line if
// there is none. After the closing quote only blanks may follow, so a doubled quote is no escape:
// "a""b" ends after a and is refused.
TEST(ConvertTextEntry, QuotesCommasAndBlanks) {
  const struct {
    std::string line;
    EntryRefusal refusal;
    std::string value;
  } cases[] = {
      {"", none, ""},
      {"  \t\n ", none, ""},
      {"DRUM UNIT", none, "DRUM UNIT"},
      {"  \t\nbolt  ", none, "bolt"},
      {"MiXed case", none, "MiXed case"},
      {"bolt, 10 mm", redo, ""},
      {",", redo, ""},
      {"\"bolt, 10 mm\"", none, "bolt, 10 mm"},
      {"  \"  x  \"  ", none, "  x  "},
      {"\"open to the end  ", none, "open to the end  "},
      {"\"\"", none, ""},
      {"\"a\" \t\n", none, "a"},
      {"\"a\"b", redo, ""},
      {"\"a\" ,", redo, ""},
      {"\"a\"\"b\"", redo, ""},
      {"a\"b\"", none, "a\"b\""},  // a quote not first is an ordinary character
      {std::string("a\0b", 3), none, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    const TextEntry entry = convertTextEntry(c.line);
    EXPECT_EQ(name(entry.refusal), name(c.refusal)) << "line [" << c.line << "]";
    if (c.refusal == none) {
      EXPECT_EQ(entry.value, c.value) << "line [" << c.line << "]";
    }
  }
}

struct NumberCase {
  std::string line;
  EntryRefusal refusal;
  float value;
};

// The 0 beside a refusal in the tables is a filler that is not compared.
void expectNumber(const NumberCase& c) {
  const NumberEntry entry = convertNumberEntry(c.line);
  EXPECT_EQ(name(entry.refusal), name(c.refusal)) << "line [" << c.line << "]";
  if (c.refusal == none) {
    EXPECT_TRUE(sameFloat(c.value, entry.value)) << "line [" << c.line << "]";
  }
}

// Blanks count for nothing even inside a number: "- 1 . 5 e 1" reads as -1.5e1, which is -15. D
// works as an exponent letter like E. An empty line is 0, but a lone sign or point is refused
// because it has no digit.
TEST(ConvertNumberEntry, FormsBlanksAndRefusals) {
  const NumberCase cases[] = {
      {"", none, 0},        {" \t\r\n ", none, 0}, {"12", none, 12},
      {" 12 ", none, 12},   {"1 2", none, 12},     {"- 1 . 5 e 1", none, -15},
      {"+5", none, 5},      {"-0", none, 0},  // a plain zero, not a negative one
      {".5", none, 0.5f},   {"5.", none, 5},       {"2.5E1", none, 25},
      {"2.5e+1", none, 25}, {"25D-1", none, 2.5f}, {"1d2", none, 100},
      {"0.1", none, 0.1f},  {"12abc", redo, 0},    {"1,000", redo, 0},
      {"abc", redo, 0},     {"5 , 6", redo, 0},    {"$5", redo, 0},
      {"5-6", redo, 0},     {"1.2.3", redo, 0},    {"1e", redo, 0},
      {"1e+", redo, 0},     {"e5", redo, 0},       {".", redo, 0},
      {"-", redo, 0},       {"--5", redo, 0},
  };
  for (const auto& c : cases) expectNumber(c);
}

// The digits form an unsigned whole number that is then rounded to a float: &H7fffffff is
// 2147483647, whose nearest float is 2147483648. A bare & means octal, so &17 is 8 + 7 = 15 and &8
// is refused.
TEST(ConvertNumberEntry, HexAndOctalArePlainWholeNumbers) {
  const NumberCase cases[] = {
      {"&H1F", none, 31},
      {"&hff", none, 255},
      {"&HFFFF", none, 65535},  // no 16-bit sign: what the digits say
      {"&H7fffffff", none, 2147483648.0f},
      {"&HFFFFFFFFFFFFFFFFFFFF", none, 1208925819614629174706176.0f},  // 2^80
      {"&O17", none, 15},
      {"&o17", none, 15},
      {"&17", none, 15},
      {"  &H10  ", none, 16},
      {"&H", redo, 0},
      {"&O", redo, 0},
      {"&", redo, 0},
      {"&8", redo, 0},
      {"&O8", redo, 0},
      {"&H1G", redo, 0},
      {"& H1", redo, 0},
      {"&H1 0", redo, 0},  // no blanks inside these
      {"-&H10", redo, 0},
  };
  for (const auto& c : cases) expectNumber(c);
}

// % judges the value: 1e2% and 2.0% are whole and pass, while a fraction or anything outside
// -32768 to 32767 is a type mismatch, not an overflow. & judges the spelling too, so 5e1& is a
// mismatch although 50 is whole. A second type character, or anything after the first, is redo.
TEST(ConvertNumberEntry, TypeCharacters) {
  const NumberCase cases[] = {
      {"5!", none, 5},           {"2.5#", none, 2.5f},  {"5%", none, 5},         {"5 %", none, 5},
      {"-32768%", none, -32768}, {"1e2%", none, 100},  // whole, though written with an exponent
      {"2.0%", none, 2},         {"2.5%", mismatch, 0}, {"32768%", mismatch, 0}, {"1e999%", mismatch, 0},
      {"&HFFFF%", mismatch, 0},  {"&H10%", none, 16},   {"5&", none, 5},         {"70000&", none, 70000},
      {"5.&", mismatch, 0},      {"5e1&", mismatch, 0}, {"&H10&", none, 16},     {"5%%", redo, 0},
      {"5!x", redo, 0},          {"%", redo, 0},        {"5%1", redo, 0},
  };
  for (const auto& c : cases) expectNumber(c);
}

// The decimal text itself is rounded once to the nearest float: never through
// a double first, and however many digits or exponent digits it has.
TEST(ConvertNumberEntry, NearestFloatAndRange) {
  // Long enough to push a deciding digit far beyond the precision of a double, or to make an
  // exponent that a digit run has to cancel.
  const std::string zeros(300, '0');
  // Floats just above 2^24 = 16777216 are 2 apart, so 16777217 is a tie and any nonzero digit
  // after it, however late, tips it up to 16777218. At the top the tie is 2^128 - 2^103, in hex
  // FFFFFF8 and 25 zeros, and it already overflows. At the bottom nothing is refused: a value
  // under half the smallest float becomes a plain zero, even from a negative entry.
  const NumberCase cases[] = {
      {"16777217", none, 16777216},  // a tie goes to the even float
      {"16777219", none, 16777220},
      {"16777217.000000001", none, 16777218},  // via a double this was a tie
      {"16777217." + zeros + "1", none, 16777218},
      {"16777217." + zeros, none, 16777216},
      {"1" + zeros + "e-300", none, 1},
      {"0." + zeros + "1e301", none, 1},
      {"3.4028235e38", none, FLT_MAX},
      {"-3.4028235e38", none, -FLT_MAX},
      {"340282356779733661637539395458142568447", none, FLT_MAX},  // just below half an ulp
      {"340282356779733661637539395458142568448", overflow, 0},    // the tie above FLT_MAX
      {"3.4028236e38", overflow, 0},
      {"-1e39", overflow, 0},
      {"1e999999999", overflow, 0},
      {"1e99999999999999999999999", overflow, 0},
      {"1" + zeros, overflow, 0},
      {"&H" + std::string(32, 'F'), overflow, 0},  // 2^128 - 1
      {"&H" + std::string(31, 'F') + "E", overflow, 0},
      {"&HFFFFFF7" + std::string(25, 'F'), none, FLT_MAX},  // just below the tie
      {"1.17549435e-38", none, FLT_MIN},
      {"1.401298e-45", none, std::numeric_limits<float>::denorm_min()},
      {"7.1e-46", none, std::numeric_limits<float>::denorm_min()},
      {"7e-46", none, 0},  // under half the smallest float
      {"-1e-50", none, 0},
      {"1e-999999999", none, 0},
      {"0e999999999", none, 0},
      {"0." + zeros + "e999", none, 0},
  };
  for (const auto& c : cases) expectNumber(c);
}

// Length alone must not decide the result: a million leading zeros before a 1 still give 1, and an
// x after a million zeros still refuses the line.
TEST(ConvertNumberEntry, VeryLongLines) {
  expectNumber({std::string(1'000'000, '9'), overflow, 0});
  expectNumber({"." + std::string(1'000'000, '0') + "1", none, 0});
  expectNumber({std::string(1'000'000, ' ') + "7" + std::string(1'000'000, ' '), none, 7});
  expectNumber({"1." + std::string(1'000'000, '0') + "x", redo, 0});
  expectNumber({"&H" + std::string(1'000'000, '0') + "1", none, 1});
  expectNumber({"&H" + std::string(1'000'000, 'f'), overflow, 0});
}

struct IntegerCase {
  std::string line;
  EntryRefusal refusal;
  std::int16_t value;
};

TEST(ConvertIntegerEntry, HalfwayToEvenOnTheExactDigits) {
  const std::string zeros(300, '0');
  // The range applies after rounding: 32767.5 goes to the even 32768 and overflows, while -32768.5
  // goes to the even -32768 and is taken. Type characters are judged before that, so 40000% is a
  // mismatch but 40000& is a valid long number that overflows here. &H8000 means 32768, not
  // -32768, and overflows as well.
  const IntegerCase cases[] = {
      {"", none, 0},
      {" 12 ", none, 12},
      {"1 2", none, 12},
      {"2.5", none, 2},
      {"3.5", none, 4},
      {"-2.5", none, -2},
      {"-3.5", none, -4},
      {"0.5", none, 0},
      {"1.5", none, 2},
      {"-0.4", none, 0},
      {"0.0000001", none, 0},
      {"2.49", none, 2},
      {"2.51", none, 3},
      {"2.50000001", none, 3},  // a float would hold 2.5 and go to 2
      {"2.5" + zeros + "1", none, 3},
      {"2.5" + zeros, none, 2},
      {"2.4999999999999999999", none, 2},
      {"25e-1", none, 2},
      {"0.25e1", none, 2},
      {"35D-1", none, 4},
      {"32767.4", none, 32767},
      {"32767.5", overflow, 0},
      {"-32768.5", none, -32768},
      {"-32768.51", overflow, 0},
      {"-32769", overflow, 0},
      {"99999", overflow, 0},
      {"1e5", overflow, 0},
      {"1e999999999", overflow, 0},
      {"1e-999999999", none, 0},
      {std::string(1'000'000, '9'), overflow, 0},
      {"&H7FFF", none, 32767},
      {"&H8000", overflow, 0},
      {"&HFFFF", overflow, 0},
      {"&O77777", none, 32767},
      {"&" + std::string(100, '7'), overflow, 0},
      {"12abc", redo, 0},
      {"abc", redo, 0},
      {"2.5%", mismatch, 0},
      {"40000%", mismatch, 0},
      {"40000&", overflow, 0},
      {"2.5&", mismatch, 0},
      {"-32768%", none, -32768},
  };
  for (const auto& c : cases) {
    const IntegerEntry entry = convertIntegerEntry(c.line);
    // Cut to 40 characters because one of the lines has a million digits.
    EXPECT_EQ(name(entry.refusal), name(c.refusal)) << "line [" << c.line.substr(0, 40) << "]";
    if (c.refusal == none) {
      EXPECT_EQ(entry.value, c.value) << "line [" << c.line.substr(0, 40) << "]";
    }
  }
}

// Nothing is refused here: a field without a numeric beginning is 0, and an exponent without
// digits is left out, so "1e+" is 1. Unlike in a typed line, a blank after the first digit ends
// the number: "1 2" typed is 12, but "1\t2" in a field is 1.
TEST(ReadFileNumber, LongestNumericBeginning) {
  const struct {
    std::string field;
    bool overflow;
    float value;
  } cases[] = {
      {"5", false, 5},
      {"", false, 0},
      {"2.5E1", false, 25},
      {"7abc", false, 7},
      {"abc", false, 0},
      {"-3", false, -3},
      {"+.5e1", false, 5},
      {".5", false, 0.5f},
      {"1d2", false, 100},
      {"12345678", false, 12345678},
      {"1.234568E+07", false, 12345680},
      {"1.2.3", false, 1.2f},
      {"1e5x", false, 100000},
      {"1e+", false, 1},
      {"1ex", false, 1},
      {"5%", false, 5},
      {"-", false, 0},
      {".", false, 0},
      {"-0", false, 0},
      {"\t\n5", false, 5},  // leading blanks skipped
      {"1\t2", false, 1},   // a blank ends the number
      {"&H1F", false, 31},
      {"&o17", false, 15},
      {"&HFFFF", false, 65535},
      {"&H", false, 0},
      {"&Hxyz", false, 0},
      {"&17", false, 0},  // only &H and &O in the file
      {"1e-50", false, 0},
      {"3.402823E+38", false, 3.402823e38f},
      {"3.4028236e38", true, 0},
      {"-1e39", true, 0},
      {"1e999999999", true, 0},
      {"&H" + std::string(40, 'F'), true, 0},
      {std::string(1'000'000, '1') + "x", true, 0},
  };
  for (const auto& c : cases) {
    const SingleValue number = readFileNumber(c.field);
    EXPECT_EQ(number.overflow, c.overflow) << "field [" << c.field.substr(0, 40) << "]";
    if (!c.overflow) {
      EXPECT_TRUE(sameFloat(c.value, number.value)) << "field [" << c.field << "]";
    }
  }
}

// A number written to the file or shown on the screen and read back shows
// the same text again, sampled over the range of floats; the few floats whose
// first text reads back as another are pinned in saved_number_test.cpp.
TEST(NumberRoundTrip, TextReadBackGivesTheSameText) {
  // 0x7F7FFFFF is the bit pattern of FLT_MAX, so infinities and NaNs stay out. The step samples
  // about 53,000 patterns, each with both signs.
  for (std::uint64_t bits = 0; bits <= 0x7F7FFFFF; bits += 40009) {
    for (const bool negative : {false, true}) {
      const std::uint32_t pattern = static_cast<std::uint32_t>(bits) | (negative ? 0x80000000u : 0);
      float x;
      std::memcpy(&x, &pattern, sizeof x);
      const std::string text = fileNumberText(x);
      const SingleValue read = readFileNumber(text);
      ASSERT_FALSE(read.overflow) << text;
      // The floats themselves may differ: 12345678 is written as 1.234568E+07, which reads back as
      // 12345680, and that has the same text again.
      ASSERT_EQ(fileNumberText(read.value), text);
      // singleText adds a sign position and a trailing blank, so this also checks that the typed
      // path accepts both.
      const NumberEntry typed = convertNumberEntry(singleText(x));
      ASSERT_EQ(name(typed.refusal), name(none)) << singleText(x);
      ASSERT_EQ(fileNumberText(typed.value), text);
    }
  }
}

}  // namespace
