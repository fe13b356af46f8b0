// What a spreadsheet makes of a text it takes for a number, and what it does not.

#include "maintenance/spreadsheet_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The shown text has to be one that a spreadsheet could have made from the original; equal value
// alone is not enough. "1E5" and "100000" give none because the original is not a plain decimal.
TEST(SpreadsheetNumbers, ChangesASpreadsheetMakesAndTextsItDoesNot) {
  using enum SpreadsheetChange;
  // E notation is accepted at any precision that rounds correctly: 123456789012 may show as
  // 1.2E+11 but not 1.3E+11, and 999999999999 carries over to 1E+12. The exponent needs its sign
  // and digits, and e may be lower case. It also takes precedence over zeros dropped in front, as
  // with 000120000000000.
  const struct {
    const char* original;
    const char* shown;
    SpreadsheetChange change;
  } cases[] = {
      {"00123", "123", leadingZeros},
      {"0", "0", none},
      {"000", "0", leadingZeros},
      {"-007", "-7", leadingZeros},
      {"0012", "12", leadingZeros},
      {"12.50", "12.5", trailingZeros},
      {"12.00", "12", trailingZeros},
      {"12.", "12", trailingZeros},
      {"0.0", "0", trailingZeros},
      {"007.50", "7.5", leadingAndTrailingZeros},
      {".5", "0.5", rewritten},
      {"-.25", "-0.25", rewritten},
      {"-0", "0", rewritten},
      {"123456789012", "1.23457E+11", eNotation},
      {"123456789012", "1.23456789012E+11", eNotation},
      {"123456789012", "1.2E+11", eNotation},  // a narrow column shows fewer digits
      {"123456789012", "1.3E+11", none},
      {"999999999999", "1E+12", eNotation},
      {"999999999999", "1.00000E+12", eNotation},
      {"000120000000000", "1.2e+11", eNotation},
      {"0.0000123", "1.23E-05", eNotation},
      {"-123456789012", "-1.23457E+11", eNotation},
      {"123456789012", "-1.23457E+11", none},
      // The same text, another value, or a text that is no plain number.
      {"123", "123", none},
      {"00123", "0123", none},  // a spreadsheet drops every leading zero
      {"00123", "124", none},
      {"12.50", "12.50", none},
      {"12.50", "12.500", none},
      {"AB-0012", "AB-12", none},
      {"1E5", "100000", none},
      {"1,000", "1000", none},
      {"+5", "5", none},
      {"12.5.0", "12.5", none},
      {"-", "0", none},
      {".", "0", none},
      {"", "0", none},
      {"00123", "", none},
      {"123456789012", "1.23457E11", none},
      {"123456789012", "1.23457E+", none},
      {"123456789012", "01.23457E+11", none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spreadsheetChange(c.original, c.shown), c.change) << c.original << " shown as " << c.shown;
  }
}

TEST(SpreadsheetNumbers, ALookAlikeIsNoneOfTheTextsButOneOfThemChanged) {
  // Both 00123 and 123 are listed on purpose: an exact match has to win over a look-alike, so
  // "123" gives none although 00123 would lose its zeros to become it.
  const std::vector<std::string_view> existing = {"AB-1", "0456", "00123", "123", "12.50"};
  const struct {
    const char* shown;
    const char* original;  // "" for none
    SpreadsheetChange change;
  } cases[] = {
      {"456", "0456", SpreadsheetChange::leadingZeros},
      {"12.5", "12.50", SpreadsheetChange::trailingZeros},
      {"123", "", SpreadsheetChange::none},  // an item of its own, though 00123 looks like it
      {"AB-1", "", SpreadsheetChange::none},
      {"789", "", SpreadsheetChange::none},
      {"", "", SpreadsheetChange::none},
  };
  for (const auto& c : cases) {
    const LookAlike alike = spreadsheetLookAlike(c.shown, existing);
    EXPECT_EQ(alike.change, c.change) << c.shown;
    EXPECT_EQ(alike.original, c.original) << c.shown;
  }
  // With nothing to compare against there is no look-alike.
  EXPECT_EQ(spreadsheetLookAlike("12", {}).change, SpreadsheetChange::none);
}

// Unlike spreadsheetChange, this asks only whether two plain decimals are equal, so identical
// texts give true and the order of the two does not show a direction. Zeros at either end and the
// sign of zero do not count. Exponents, currency signs, commas and an empty text are not plain
// decimals, so "1E1" is not the same as "10", nor "" the same as "0".
TEST(SpreadsheetNumbers, SameDecimalValue) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"12.50", "12.5", true},   {"0.5", ".5", true},      {"007", "7", true},       {"-0", "0", true},
      {"12.50", "12.50", true},  {"12.5", "12.51", false}, {"12.5", "-12.5", false}, {"1E1", "10", false},
      {"$12.50", "12.5", false}, {"", "0", false},         {"12,50", "12.5", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sameDecimalValue(c.a, c.b), c.same) << c.a << " and " << c.b;
}

}  // namespace
