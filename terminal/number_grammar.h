#pragma once
// The one grammar of numbers in text, read alike by typed number entries and
// by the data file's number fields: an optional sign, decimal digits with at
// most one point and an optional E or D exponent (sign, digits); or "&H" and
// hexadecimal digits, "&O" (and, for typed entries, a bare "&") and octal
// digits; letters in either case. The text is fed in pieces of any size, and
// the scan keeps a fixed number of digits, so a number of any length reads in
// bounded memory and in time linear in its length.

#include <cstddef>
#include <cstdint>
#include <string_view>

// Significant digits kept from a decimal number. The halfway points between
// two floats have at most 113 significant digits, so a cut after 200 with a
// sticky nonzero digit standing for the rest rounds exactly as the whole text.
inline constexpr std::size_t keptNumberDigits = 200;

// Where a number's text comes from, which decides two points of the grammar.
enum class NumberText : std::uint8_t {
  // A typed entry: blanks (space, tab, CR, LF) may stand before the number,
  // and "&" with octal digits is read as "&O".
  typedEntry,
  // A number field of the data file: tabs and LFs may stand before the
  // number (a space, comma or CR ends the field); only "&H" and "&O".
  dataFileField,
};

enum class NumberStage : std::uint8_t {
  beforeNumber,    // blanks so far
  mantissa,        // after a sign, digits or the point
  exponentLetter,  // just after E or D
  exponentSign,    // just after the exponent's sign
  exponentDigits,
  ampersand,    // just after "&"
  basedDigits,  // after "&H", "&O" or "&"
  ended,        // a character that does not continue the number was met
};

// A number being read. A decimal one is 0.digits * 10^(pointAt + exponent);
// a based one is mantissa * 2^shift, with lower bits that are nonzero when
// sticky is set. A new one is ready to be fed; only source is for the caller
// to set. The scan fills the other fields, which callers read as they stand
// (found, fed, length, hasPoint, ...).
struct NumberScan {
  NumberText source = NumberText::typedEntry;
  NumberStage stage = NumberStage::beforeNumber;
  bool found = false;  // at least one digit
  bool negative = false;
  bool hasPoint = false;
  bool hasExponent = false;
  bool based = false;
  bool sticky = false;
  bool negativeExponent = false;
  std::uint8_t bitsPerDigit = 0;  // 3 or 4 for a based number
  std::size_t fed = 0;            // characters fed so far
  std::size_t length = 0;         // characters fed up to the number's end
  std::size_t kept = 0;           // digits held, trailing zeros included
  std::size_t digitCount = 0;     // digits that count: no trailing zeros
  std::int64_t pointAt = 0;
  std::int64_t exponent = 0;
  std::uint64_t mantissa = 0;
  std::int64_t shift = 0;
  char digits[keptNumberDigits + 1];  // the first kept; no leading zeros
};

// Feeds the next characters. Returns false once a character has been met
// that cannot continue the number (fed then counts the characters before
// it): the scan is then complete and further text is not looked at. Returns
// true while all of it may belong to the number.
bool scanNumberText(NumberScan& scan, std::string_view text);

// The scanned number's nearest single-precision value (0 when none was
// found; never a negative zero); overflow beyond the single-precision range.
struct SingleValue {
  bool overflow = false;
  float value = 0;
};
SingleValue singleValueOf(const NumberScan& scan);

// The nearest single-precision value of whole * 10^power, for a whole
// number below 10^7 and a power from -10 to 10: one float operation on two
// exact floats, which rounds once. The value a scan of such a number gives.
// False for other arguments, and where floats are computed wider, which
// would round twice.
bool shortDecimalValue(std::int32_t whole, std::int64_t power, float& value);

// The scanned number rounded to a whole number, halfway to even, decided on
// the exact digits. tooLarge when the magnitude passes 100000 (beyond any
// 16-bit value); wasWhole when the number had no fraction.
struct WholeValue {
  bool tooLarge = false;
  bool wasWhole = true;
  std::int32_t value = 0;
};
WholeValue wholeValueOf(const NumberScan& scan);

// For tests, fuzzing and benchmarks only.

// The data file's reading of a whole number field's text (which holds no
// space, comma or CR): the longest leading decimal, &H or &O number after
// tabs and LFs; other trailing text is ignored, text that does not begin with
// a number (and the empty text) gives 0. The record reader scans its fields
// in pieces instead; this is the same reading of a whole text at once.
SingleValue readFileNumber(std::string_view field);
