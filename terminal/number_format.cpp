#include "terminal/number_format.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

// |value| taken to seven significant digits: digits d1...dk without trailing
// zeros and n, so that |value| = 0.d1...dk * 10^n.
struct SevenDigits {
  std::string digits;
  int n = 0;
};

// The seven digits of a finite, non-zero value: its exact decimal expansion
// cut after the 7th digit, raised by one when the 8th digit is 5 or more.
SevenDigits sevenDigits(float value) {
  // A float's exact expansion has at most 112 significant digits, so 150
  // digits after the point hold it whole and nothing is rounded. to_chars is
  // exact and, unlike printf, never uses the locale's decimal point.
  char text[200];
  const std::to_chars_result done = std::to_chars(
      text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 150);
  // text is "d.ddd...de[+-]xx".
  std::string all(1, text[0]);
  const char* p = text + 2;
  while (p < done.ptr && *p != 'e') all += *p++;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), done.ptr, exponent);

  std::string digits = all.substr(0, 7);
  int n = exponent + 1;
  if (all[7] >= '5') {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits = "1000000";
      ++n;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, n};
}

// The unsigned text of |value| in the single-precision format, without the
// sign position and trailing blank.
std::string magnitudeText(float value) {
  if (std::isnan(value) || value == 0) return "0";
  // An infinity shows as the largest value, which reads back from the data
  // file; its own text would read back as a failure or as 0.
  if (std::isinf(value)) value = FLT_MAX;
  const SevenDigits seven = sevenDigits(value);
  const std::string& d = seven.digits;
  const int k = static_cast<int>(d.size());
  const int n = seven.n;
  // Built by appending: g++ 12 warns (-Wrestrict) on "." + a string temporary.
  std::string out;
  if (n <= 7 && n - k >= -7) {
    if (n <= 0) {
      out.append(1, '.').append(static_cast<std::size_t>(-n), '0').append(d);
    } else if (k <= n) {
      out.append(d).append(static_cast<std::size_t>(n - k), '0');
    } else {
      out.append(d, 0, static_cast<std::size_t>(n)).append(1, '.').append(d, static_cast<std::size_t>(n));
    }
    return out;
  }
  out.append(d, 0, 1);
  if (k > 1) out.append(1, '.').append(d, 1);
  const int e = n - 1;
  const int a = e < 0 ? -e : e;  // at most 45 for a float
  out += e >= 0 ? "E+" : "E-";
  out += static_cast<char>('0' + a / 10);
  out += static_cast<char>('0' + a % 10);
  return out;
}

// Negative zero and NaN take no minus sign.
bool isNegative(float value) { return value < 0; }

}  // namespace

std::string integerText(std::int32_t value) {
  if (value < 0) return std::to_string(value) + ' ';
  return ' ' + std::to_string(value) + ' ';
}

std::string singleText(float value) {
  std::string out(1, isNegative(value) ? '-' : ' ');
  out.append(magnitudeText(value)).append(1, ' ');
  return out;
}

std::string fileNumberText(float value) {
  if (!isNegative(value)) return magnitudeText(value);
  std::string out(1, '-');
  out.append(magnitudeText(value));
  return out;
}
