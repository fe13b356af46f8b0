/*
 * Tells whether one text is another as a spreadsheet rewrites numbers, working on decimal digits
 * as strings so that no floating-point rounding touches a long part number. The original is split
 * into whole and fraction digits and brought to one normal form. That value is then written out in
 * full and compared with the shown text, or rounded to the digits that a shown E notation has and
 * compared as a value. The look-alike search runs this test over a list, and its result views the
 * caller's text, which must outlive it.
 */
#include "maintenance/spreadsheet_numbers.h"

#include <optional>
#include <string>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number's value: 0.digits times ten to the power exponent, the
// digits without leading and trailing zeros (none for zero).
struct DecimalValue {
  bool negative = false;
  std::string digits;
  // Counts from the front of digits to the point: 120 is "12" with 3, 0.05 is "5" with -1.
  int exponent = 0;

  // Comparing fields compares values only because valueOf leaves a single form for each value.
  bool operator==(const DecimalValue&) const = default;
};

// Takes the leading and trailing zeros off digits, keeping the value.
DecimalValue valueOf(bool negative, std::string digits, int exponent) {
  std::size_t first = digits.find_first_not_of('0');
  // Zero loses its sign and exponent here, so "-0", "0.00" and "0" come out equal.
  if (first == std::string::npos) return {};
  digits.erase(0, first);
  // Each zero taken off the front moves the point by one: "0.05" arrives as "005" with exponent 1
  // and leaves as "5" with -1. Zeros at the end change nothing in 0.digits, so they leave the
  // exponent alone.
  exponent -= static_cast<int>(first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return {negative, digits, exponent};
}

// A plain decimal number as written: its whole and fraction digits.
struct PlainNumber {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
  bool point = false;

  DecimalValue value() const {
    return valueOf(negative, std::string(whole) + std::string(fraction), static_cast<int>(whole.size()));
  }
};

// An optional "-", digits, at most one point, at least one digit.
std::optional<PlainNumber> plainNumber(std::string_view text) {
  PlainNumber number;
  if (text.starts_with('-')) {
    number.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  number.point = point != std::string_view::npos;
  number.whole = text.substr(0, point);
  if (number.point) number.fraction = text.substr(point + 1);
  auto allDigits = [](std::string_view part) {
    for (char c : part) {
      if (!isDigit(c)) return false;
    }
    return true;
  };
  // A second point lands in the fraction and is refused here, as "2.3" from "1.2.3".
  if (!allDigits(number.whole) || !allDigits(number.fraction)) return std::nullopt;
  // Refuses "", "-" and ".", while "12." and ".5" pass with one part empty.
  if (number.whole.empty() && number.fraction.empty()) return std::nullopt;
  return number;
}

// The value as a spreadsheet writes it in full: "-12.5", "0.05", "120".
std::string generalText(const DecimalValue& value) {
  if (value.digits.empty()) return "0";
  std::string text = value.negative ? "-" : "";
  const int size = static_cast<int>(value.digits.size());
  if (value.exponent <= 0)
    return text + "0." + std::string(static_cast<std::size_t>(-value.exponent), '0') + value.digits;
  if (size <= value.exponent)
    return text + value.digits + std::string(static_cast<std::size_t>(value.exponent - size), '0');
  // The point falls inside the digits: "125" with exponent 2 gives "12.5".
  return text + value.digits.substr(0, static_cast<std::size_t>(value.exponent)) + "." +
         value.digits.substr(static_cast<std::size_t>(value.exponent));
}

// A number in E notation as a spreadsheet shows one: a digit other than 0,
// optionally a point and more digits, E, a sign and digits ("1.23457E+11").
struct ENotation {
  DecimalValue value;
  std::size_t shownDigits = 0;  // the mantissa's digits as written, trailing zeros included
};

std::optional<ENotation> eNotation(std::string_view text) {
  bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t e = text.find_first_of("Ee");
  // Asks for at least two characters after the E, a sign and a digit, and one before it, so that
  // mantissa[0] and power[0] exist below.
  if (e == std::string_view::npos || e == 0 || e + 2 >= text.size()) return std::nullopt;
  const std::string_view mantissa = text.substr(0, e);
  std::string_view power = text.substr(e + 1);
  if (mantissa[0] < '1' || mantissa[0] > '9') return std::nullopt;
  std::string digits(1, mantissa[0]);
  if (mantissa.size() > 1) {
    if (mantissa[1] != '.' || mantissa.size() == 2) return std::nullopt;
    for (char c : mantissa.substr(2)) {
      if (!isDigit(c)) return std::nullopt;
      digits += c;
    }
  }
  if (power[0] != '+' && power[0] != '-') return std::nullopt;
  const bool downwards = power[0] == '-';
  power.remove_prefix(1);
  // At most three digits also keeps the exponent within 999, far from overflowing.
  if (power.empty() || power.size() > 3) return std::nullopt;
  int exponent = 0;
  for (char c : power) {
    if (!isDigit(c)) return std::nullopt;
    exponent = exponent * 10 + (c - '0');
  }
  if (downwards) exponent = -exponent;
  ENotation number;
  // Counted before valueOf drops trailing zeros: "1.20E+05" shows three digits though its value
  // keeps only "12".
  number.shownDigits = digits.size();
  // The mantissa has one digit before its point, DecimalValue none, hence the 1 added:
  // "1.23457E+11" becomes "123457" with exponent 12.
  number.value = valueOf(negative, digits, exponent + 1);
  return number;
}

// value rounded to digits significant digits, halves away from zero.
DecimalValue rounded(DecimalValue value, std::size_t digits) {
  if (value.digits.size() <= digits) return value;
  const bool up = value.digits[digits] >= '5';
  value.digits.resize(digits);
  if (up) {
    // A carry turns nines to zeros until it meets a smaller digit: "1996" to three digits becomes
    // "200".
    std::size_t at = digits;
    while (at > 0 && value.digits[at - 1] == '9') value.digits[--at] = '0';
    // Only nines were kept, so the number grows a digit: "9996" with exponent 4 becomes "1000"
    // with exponent 5, which is 10000.
    if (at == 0) {
      value.digits.insert(value.digits.begin(), '1');
      ++value.exponent;
    } else {
      ++value.digits[at - 1];
    }
  }
  // Rounding can leave zeros at the end, which must go before the result is compared.
  return valueOf(value.negative, value.digits, value.exponent);
}

}  // namespace

SpreadsheetChange spreadsheetChange(std::string_view original, std::string_view shown) {
  if (original == shown) return SpreadsheetChange::none;
  const std::optional<PlainNumber> number = plainNumber(original);
  if (!number) return SpreadsheetChange::none;
  const DecimalValue value = number->value();
  if (std::optional<ENotation> e = eNotation(shown)) {
    return rounded(value, e->shownDigits) == e->value ? SpreadsheetChange::eNotation : SpreadsheetChange::none;
  }
  if (shown != generalText(value)) return SpreadsheetChange::none;
  // A lone "0" before the point is what a spreadsheet writes too, so "0.50" counts as trailing
  // zeros only.
  const bool leading = number->whole.size() > 1 && number->whole[0] == '0';
  const bool trailing = number->point && (number->fraction.empty() || number->fraction.back() == '0');
  if (leading && trailing) return SpreadsheetChange::leadingAndTrailingZeros;
  if (leading) return SpreadsheetChange::leadingZeros;
  if (trailing) return SpreadsheetChange::trailingZeros;
  // Left are texts without surplus zeros, such as ".5" shown as "0.5" or "-0" shown as "0".
  return SpreadsheetChange::rewritten;
}

std::string_view spreadsheetChangeText(SpreadsheetChange change) {
  switch (change) {
    case SpreadsheetChange::none:
      return "";
    case SpreadsheetChange::leadingZeros:
      return "with its leading zeros dropped by a spreadsheet";
    case SpreadsheetChange::trailingZeros:
      return "with its trailing zeros dropped by a spreadsheet";
    case SpreadsheetChange::leadingAndTrailingZeros:
      return "with its leading and trailing zeros dropped by a spreadsheet";
    case SpreadsheetChange::rewritten:
      return "as a spreadsheet writes it as a number";
    case SpreadsheetChange::eNotation:
      return "shown in E notation by a spreadsheet";
  }
  return "";
}

bool sameDecimalValue(std::string_view a, std::string_view b) {
  const std::optional<PlainNumber> first = plainNumber(a);
  const std::optional<PlainNumber> second = plainNumber(b);
  return first && second && first->value() == second->value();
}

LookAlike spreadsheetLookAlike(std::string_view shown, std::span<const std::string_view> existing) {
  // What a spreadsheet shows of a number begins with a digit or a minus.
  if (shown.empty() || !(isDigit(shown[0]) || shown[0] == '-')) return {};
  // The whole list is searched for an exact match first; otherwise "123" could be taken for a
  // changed "00123" although "123" itself comes later in the list.
  for (std::string_view original : existing) {
    if (original == shown) return {};
  }
  for (std::string_view original : existing) {
    const SpreadsheetChange change = spreadsheetChange(original, shown);
    if (change != SpreadsheetChange::none) return {original, change};
  }
  return {};
}
