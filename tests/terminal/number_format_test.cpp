#include "terminal/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

struct SingleCase {
  float value;
  const char* screen;  // singleText
  const char* file;    // fileNumberText
};

// The screen form is the file form with a sign position and a trailing blank.
void expectForms(const SingleCase& c) {
  EXPECT_EQ(singleText(c.value), c.screen) << "value " << static_cast<double>(c.value);
  EXPECT_EQ(fileNumberText(c.value), c.file) << "value " << static_cast<double>(c.value);
  char text[singleTextLength];
  EXPECT_EQ(std::string(text, writeSingleText(text, c.value)), c.screen) << "value " << static_cast<double>(c.value);
}

TEST(IntegerText, SignPositionDigitsAndOneBlank) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {5, " 5 "},
      {0, " 0 "},
      {-3, "-3 "},
      {120, " 120 "},
      {32767, " 32767 "},
      {-32768, "-32768 "},
      {70000, " 70000 "},  // a quantity beyond 16 bits keeps its true value
      {INT32_MAX, " 2147483647 "},
      {INT32_MIN, "-2147483648 "},
  };
  for (const auto& c : cases) EXPECT_EQ(integerText(c.value), c.text) << c.value;
}

TEST(SingleText, ScreenExamples) {
  const SingleCase cases[] = {
      {5, " 5 ", "5"},
      {1.5f, " 1.5 ", "1.5"},
      {0, " 0 ", "0"},
      {-2, "-2 ", "-2"},
      {0.5f, " .5 ", ".5"},
      {-0.25f, "-.25 ", "-.25"},
      {0.05f, " .05 ", ".05"},
      {12.5f, " 12.5 ", "12.5"},
      {1234567.5f, " 1234568 ", "1234568"},
      {9999999, " 9999999 ", "9999999"},
      {10000000, " 1E+07 ", "1E+07"},
      {12345678, " 1.234568E+07 ", "1.234568E+07"},
      {3.14159265f, " 3.141593 ", "3.141593"},
      {2.0f / 3.0f, " .6666667 ", ".6666667"},
      {0.0000001f, " .0000001 ", ".0000001"},
      {0.00000012f, " 1.2E-07 ", "1.2E-07"},
      {0.00000001f, " 1E-08 ", "1E-08"},
  };
  for (const auto& c : cases) expectForms(c);
}

TEST(FileNumberText, FileExamples) {
  const SingleCase cases[] = {
      {10, " 10 ", "10"},
      {2.5f, " 2.5 ", "2.5"},
      {-3, "-3 ", "-3"},
      {1234567, " 1234567 ", "1234567"},
      {0.1234567f, " .1234567 ", ".1234567"},
      {0.01234567f, " 1.234567E-02 ", "1.234567E-02"},
      {12345680, " 1.234568E+07 ", "1.234568E+07"},  // 12345678 as a float
  };
  for (const auto& c : cases) expectForms(c);
}

TEST(SingleText, NegativeZeroAndNanShowAsZero) {
  expectForms({-0.0f, " 0 ", "0"});
  expectForms({std::numeric_limits<float>::quiet_NaN(), " 0 ", "0"});
}

// The 8th digit of the exact binary value decides, half up; the digits after
// it never matter. printf's round-half-even answers the ties differently, and
// a first rounding to 8 digits would push an 8th digit 4 up to 5.
TEST(SingleText, EighthDigitRoundsHalfUp) {
  const SingleCase cases[] = {
      {1234568.5f, " 1234569 ", "1234569"},          // 5 then zeros, 7th even: up
      {123456.25f, " 123456.3 ", "123456.3"},        // 5 then zeros, 7th even: up
      {123456.2578125f, " 123456.3 ", "123456.3"},   // 5 then nonzero digits: up
      {1234567.25f, " 1234567 ", "1234567"},         // 2: down
      {1.0000004768371582f, " 1 ", "1"},             // 1000000|47683...: down
      {0.1f, " .1 ", ".1"},                          // 0.100000001490116...
      {1.0f / 3.0f, " .3333333 ", ".3333333"},       // 3333333|43...
      {16777215, " 1.677722E+07 ", "1.677722E+07"},  // 1677721|5
  };
  for (const auto& c : cases) expectForms(c);
}

// Seven nines and an 8th digit of 5 or more carry into one more digit, which
// can also move the number from E notation to plain notation.
TEST(SingleText, CarryRunsThroughAllDigits) {
  const SingleCase cases[] = {
      {0.009999999776482582f, " .01 ", ".01"},  // 9999999|77...
      {-0.009999999776482582f, "-.01 ", "-.01"},
      {9.999999747378752e-06f, " .00001 ", ".00001"},  // 9999999|74...
      {9.999999974752427e-07f, " .000001 ", ".000001"},
      {9.999999717180685e-10f, " 1E-09 ", "1E-09"},
      {999999.9375f, " 999999.9 ", "999999.9"},                   // 9999999|375: no carry
      {0.99999994f, " .9999999 ", ".9999999"},                    // 9999999|40...: no carry
      {0.099999986588954926f, " 9.999999E-02 ", "9.999999E-02"},  // 8 places: E form
  };
  for (const auto& c : cases) expectForms(c);
}

TEST(SingleText, ExtremesOfSinglePrecision) {
  const SingleCase cases[] = {
      {FLT_MAX, " 3.402823E+38 ", "3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38 ", "-3.402823E+38"},
      {FLT_MIN, " 1.175494E-38 ", "1.175494E-38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 ", "1.401298E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45 ", "-1.401298E-45"},
      {std::nextafter(FLT_MIN, 0.0f), " 1.175494E-38 ", "1.175494E-38"},
      {std::numeric_limits<float>::infinity(), " 3.402823E+38 ", "3.402823E+38"},
      {-std::numeric_limits<float>::infinity(), "-3.402823E+38 ", "-3.402823E+38"},
  };
  for (const auto& c : cases) expectForms(c);
}

// The short way for whole numbers gives the text of the exact expansion,
// for every whole number up to 2^24 (past 10^7, where it no longer applies),
// and with a minus sign for a spread of them.
TEST(FileNumberText, WholeNumbersShortWayMatchesTheExactExpansion) {
  for (std::int32_t whole = 0; whole <= (1 << 24); ++whole) {
    const float value = static_cast<float>(whole);
    ASSERT_EQ(fileNumberText(value), exactFileNumberText(value)) << whole;
    if (whole % 97 == 0) {
      ASSERT_EQ(fileNumberText(-value), exactFileNumberText(-value)) << -whole;
    }
  }
}

// Any float, through whichever way applies to it, gives the exact
// expansion's text, and writeFileNumber writes that same text.
TEST(FileNumberText, AnyFloatMatchesTheExactExpansion) {
  std::mt19937 random(1404);
  for (int i = 0; i < 2'000'000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    const std::string exact = exactFileNumberText(value);
    ASSERT_EQ(fileNumberText(value), exact) << "bits " << bits;
    char text[fileNumberLength];
    ASSERT_EQ(std::string(text, writeFileNumber(text, value)), exact) << "bits " << bits;
  }
}

// Magnitudes with few binary places (halves, quarters, large powers of two:
// the quantities and prices people type) take their digits from 64-bit whole
// numbers; on both sides of where that stops they match the exact expansion.
TEST(FileNumberText, FewBinaryPlacesMatchTheExactExpansion) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::uint32_t> significand(1, (1u << 24) - 1);
  std::uniform_int_distribution<int> power(-60, 80);
  for (int i = 0; i < 1'000'000; ++i) {
    const float value = std::ldexp(static_cast<float>(significand(random)), power(random));
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(fileNumberText(value), exactFileNumberText(value)) << "value " << static_cast<double>(value);
  }
}

}  // namespace
