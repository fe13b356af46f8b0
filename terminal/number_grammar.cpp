#include "terminal/number_grammar.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Exponent digits stop counting here: any larger exponent means the same.
constexpr std::int64_t exponentCap = 1'000'000'000'000;

// The blanks that may stand before a number.
bool isBlankBefore(char c, NumberText source) {
  if (c == '\t' || c == '\n') return true;
  return source == NumberText::typedEntry && (c == ' ' || c == '\r');
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of c as a digit of a based number, or -1.
int basedDigit(char c, int bitsPerDigit) {
  if (c >= '0' && c <= '7') return c - '0';
  if (bitsPerDigit != 4) return -1;
  if (c == '8' || c == '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline void takeMantissaDigit(NumberScan& scan, char c) {
  scan.found = true;
  if (scan.kept == 0 && c == '0') {
    if (scan.hasPoint) --scan.pointAt;
    return;
  }
  if (!scan.hasPoint) ++scan.pointAt;
  if (scan.kept < keptNumberDigits) {
    scan.digits[scan.kept++] = c;
    if (c != '0') scan.digitCount = scan.kept;
  } else if (c != '0' && !scan.sticky) {
    scan.sticky = true;
    scan.digits[keptNumberDigits] = '1';
    scan.digitCount = keptNumberDigits + 1;
  }
}

void takeBasedDigit(NumberScan& scan, int digit) {
  scan.found = true;
  if (scan.mantissa < (std::uint64_t{1} << 60)) {
    scan.mantissa = scan.mantissa << scan.bitsPerDigit | static_cast<std::uint64_t>(digit);
  } else if (scan.shift < exponentCap) {
    scan.shift += scan.bitsPerDigit;
    scan.sticky = scan.sticky || digit != 0;
  }
}

// Takes character c, the one at position at of all the text fed; false when
// it does not continue the number. A character that ends one stage and
// begins the next is looked at again in the next.
inline bool takeCharacter(NumberScan& scan, char c, std::size_t at) {
  for (;;) {
    switch (scan.stage) {
      case NumberStage::beforeNumber:
        if (isBlankBefore(c, scan.source)) return true;
        if (c == '&') {
          scan.based = true;
          scan.stage = NumberStage::ampersand;
          return true;
        }
        scan.stage = NumberStage::mantissa;
        if (c == '+' || c == '-') {
          scan.negative = c == '-';
          return true;
        }
        continue;
      case NumberStage::mantissa:
        if (isDigit(c)) {
          takeMantissaDigit(scan, c);
        } else if (c == '.' && !scan.hasPoint) {
          scan.hasPoint = true;
        } else {
          if (scan.found && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
            scan.stage = NumberStage::exponentLetter;
            return true;
          }
          return false;
        }
        if (scan.found) scan.length = at + 1;
        return true;
      case NumberStage::exponentLetter:
        if (c == '+' || c == '-') {
          scan.negativeExponent = c == '-';
          scan.stage = NumberStage::exponentSign;
          return true;
        }
        [[fallthrough]];
      case NumberStage::exponentSign:
      case NumberStage::exponentDigits:
        if (!isDigit(c)) return false;
        scan.stage = NumberStage::exponentDigits;
        scan.hasExponent = true;
        if (scan.exponent < exponentCap) scan.exponent = scan.exponent * 10 + (c - '0');
        scan.length = at + 1;
        return true;
      case NumberStage::ampersand:
        scan.stage = NumberStage::basedDigits;
        if (c == 'H' || c == 'h') {
          scan.bitsPerDigit = 4;
          return true;
        }
        scan.bitsPerDigit = 3;
        if (c == 'O' || c == 'o') return true;
        if (scan.source != NumberText::typedEntry) return false;
        continue;
      case NumberStage::basedDigits: {
        const int digit = basedDigit(c, scan.bitsPerDigit);
        if (digit < 0) return false;
        takeBasedDigit(scan, digit);
        scan.length = at + 1;
        return true;
      }
      case NumberStage::ended:
        return false;
    }
    return false;
  }
}

// Powers of ten that a float holds exactly.
constexpr float exactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The value of up to seven digits times 10^power, through shortDecimalValue.
bool shortDigitsValue(const char* digits, std::size_t count, std::int64_t power, float& value) {
  if (count > 7) return false;
  std::int32_t whole = 0;
  for (std::size_t i = 0; i < count; ++i) whole = whole * 10 + (digits[i] - '0');
  return shortDecimalValue(whole, power, value);
}

// A based number's value.
[[gnu::noinline]] SingleValue basedValue(const NumberScan& scan) {
  SingleValue result;
  // The mantissa holds at least 57 bits once lower bits are cut, so the
  // sticky bit in its lowest place only breaks what would be a tie.
  const float top = static_cast<float>(scan.mantissa | (scan.sticky ? 1u : 0u));
  if (scan.shift > 200) {
    result.overflow = true;
    return result;
  }
  result.value = std::ldexp(top, static_cast<int>(scan.shift));
  result.overflow = std::isinf(result.value);
  return result;
}

// The magnitude 0.digits * 10^pointAt rounded once to the nearest float,
// for any count of digits, through its text "0.<digits>e<pointAt>".
[[gnu::noinline]] SingleValue longDecimalValue(const char* digits, std::size_t count, std::int64_t pointAt) {
  SingleValue result;
  char text[keptNumberDigits + 32];
  char* out = text;
  *out++ = '0';
  *out++ = '.';
  for (std::size_t i = 0; i < count; ++i) *out++ = digits[i];
  *out++ = 'e';
  out = std::to_chars(out, text + sizeof text, pointAt).ptr;
  const std::from_chars_result read = std::from_chars(text, out, result.value);
  if (read.ec == std::errc::result_out_of_range) {
    result.overflow = pointAt > 0;
    result.value = 0;
  }
  return result;
}

}  // namespace

bool shortDecimalValue(std::int32_t whole, std::int64_t power, float& value) {
  if constexpr (FLT_EVAL_METHOD != 0) return false;  // floats computed wider round twice
  if (whole < 0 || whole >= 10'000'000 || power < -10 || power > 10) return false;
  const float exact = static_cast<float>(whole);  // below 10^7 < 2^24: exact
  value = power >= 0 ? exact * exactPowersOfTen[power] : exact / exactPowersOfTen[-power];
  return true;
}

bool scanNumberText(NumberScan& scan, std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const std::size_t start = scan.fed;
  for (const char* p = begin; p != end; ++p) {
    if (scan.stage == NumberStage::beforeNumber && (isDigit(*p) || *p == '-' || *p == '.')) {
      // The start of a decimal number: the sign taken here, its digits below.
      scan.stage = NumberStage::mantissa;
      if (*p == '-') {
        scan.negative = true;
        continue;
      }
    }
    if (scan.stage == NumberStage::mantissa) {
      // The digits and point of a decimal number, most of what is fed, in a
      // loop of their own on local copies.
      bool found = scan.found;
      bool hasPoint = scan.hasPoint;
      std::size_t kept = scan.kept;
      std::size_t digitCount = scan.digitCount;
      std::int64_t pointAt = scan.pointAt;
      const char* q = p;
      for (; q != end; ++q) {
        const char c = *q;
        if (c == '.' && !hasPoint) {
          hasPoint = true;
          continue;
        }
        if (!isDigit(c) || kept == keptNumberDigits) break;
        found = true;
        if (kept == 0 && c == '0') {
          if (hasPoint) --pointAt;
          continue;
        }
        if (!hasPoint) ++pointAt;
        scan.digits[kept++] = c;
        if (c != '0') digitCount = kept;
      }
      scan.found = found;
      scan.hasPoint = hasPoint;
      scan.kept = kept;
      scan.digitCount = digitCount;
      scan.pointAt = pointAt;
      if (found && q != p) scan.length = start + static_cast<std::size_t>(q - begin);
      p = q;
      if (p == end) break;
    }
    if (!takeCharacter(scan, *p, start + static_cast<std::size_t>(p - begin))) {
      scan.fed = start + static_cast<std::size_t>(p - begin);
      scan.stage = NumberStage::ended;
      return false;
    }
  }
  scan.fed = start + text.size();
  return true;
}

SingleValue singleValueOf(const NumberScan& scan) {
  SingleValue result;
  if (!scan.found) return result;
  if (scan.based) return basedValue(scan);
  if (scan.digitCount == 0) return result;
  const std::int64_t pointAt = scan.pointAt + (scan.negativeExponent ? -scan.exponent : scan.exponent);
  // 0.d * 10^39 is at least 1e38; beyond 39 the value passes 1e39, above the
  // largest float. Below -46 it is under half the smallest one.
  if (pointAt > 39) {
    result.overflow = true;
    return result;
  }
  if (pointAt < -46) return result;
  const std::int64_t power = pointAt - static_cast<std::int64_t>(scan.digitCount);
  if (!shortDigitsValue(scan.digits, scan.digitCount, power, result.value)) {
    result = longDecimalValue(scan.digits, scan.digitCount, pointAt);
  }
  if (scan.negative && result.value != 0) result.value = -result.value;  // never a negative zero
  return result;
}

WholeValue wholeValueOf(const NumberScan& scan) {
  WholeValue result;
  if (scan.based) {
    if (scan.shift > 0 || scan.mantissa > 100000) {
      result.tooLarge = true;
      return result;
    }
    result.value = static_cast<std::int32_t>(scan.mantissa);
    return result;
  }
  const char* d = scan.digits;
  const std::size_t size = scan.digitCount;
  if (size == 0) return result;
  const std::int64_t pointAt = scan.pointAt + (scan.negativeExponent ? -scan.exponent : scan.exponent);
  if (pointAt > 5) {
    result.tooLarge = true;
    result.wasWhole = static_cast<std::int64_t>(size) <= pointAt;
    return result;
  }
  std::int32_t whole = 0;
  for (std::int64_t i = 0; i < pointAt; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    whole = whole * 10 + (at < size ? d[at] - '0' : 0);
  }
  const std::size_t fractionAt = pointAt > 0 ? static_cast<std::size_t>(pointAt) : 0;
  result.wasWhole = size <= fractionAt && pointAt >= 0;
  if (pointAt >= 0 && size > fractionAt) {
    const char first = d[fractionAt];
    const bool halfway = first == '5' && size == fractionAt + 1;
    if (first > '5' || (first == '5' && !halfway) || (halfway && whole % 2 == 1)) ++whole;
  }
  result.value = scan.negative ? -whole : whole;
  return result;
}

SingleValue readFileNumber(std::string_view field) {
  NumberScan scan;
  scan.source = NumberText::dataFileField;
  scanNumberText(scan, field);
  return singleValueOf(scan);
}
