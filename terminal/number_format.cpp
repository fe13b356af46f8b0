#include "terminal/number_format.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// |value| taken to seven significant digits: digits d1...dk (k from 1 to 7)
// without trailing zeros and n, so that |value| = 0.d1...dk * 10^n.
struct SevenDigits {
  char digits[7];
  int count = 0;
  int n = 0;
};

// The seven digits of the exact expansion 0.e1...em * 10^n (e1 not 0): cut
// after the 7th digit, raised by one when the 8th digit is 5 or more.
SevenDigits sevenDigitsOf(const char* expansion, int length, int n) {
  SevenDigits seven;
  seven.n = n;
  if (length <= 7) {  // nothing to round
    std::memcpy(seven.digits, expansion, static_cast<std::size_t>(length));
    seven.count = length;
    while (seven.count > 1 && seven.digits[seven.count - 1] == '0') --seven.count;
    return seven;
  }
  for (int i = 0; i < 7; ++i) seven.digits[i] = i < length ? expansion[i] : '0';
  if (length > 7 && expansion[7] >= '5') {
    int i = 6;
    while (i >= 0 && seven.digits[i] == '9') seven.digits[i--] = '0';
    if (i >= 0) {
      ++seven.digits[i];
    } else {
      seven.digits[0] = '1';
      ++seven.n;
    }
  }
  seven.count = 7;
  while (seven.count > 1 && seven.digits[seven.count - 1] == '0') --seven.count;
  return seven;
}

// The seven digits of a finite, non-zero magnitude from its whole exact
// decimal expansion.
SevenDigits sevenDigits(float magnitude) {
  // A float's exact expansion has at most 112 significant digits, so 150
  // digits after the point hold it whole and nothing is rounded. to_chars is
  // exact and, unlike printf, never uses the locale's decimal point.
  char text[200];
  const std::to_chars_result done =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 150);
  // text is "d.ddd...de[+-]xx", 150 digits after the point; the first digit
  // moves onto the point so that all 151 stand together.
  const char* e = text + 2 + 150;
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+'), done.ptr, exponent);
  text[1] = text[0];
  return sevenDigitsOf(text + 1, 151, exponent + 1);
}

// The seven digits of a magnitude whose exact expansion is short: a float
// m * 2^e with few binary places is the whole number m * 5^-e over 10^-e
// (or m * 2^e itself), which 64 bits hold. False for any other magnitude.
bool shortSevenDigits(float magnitude, SevenDigits& seven) {
  // magnitude = whole * 2^-binaryPlaces, whole of 24 bits where it is normal.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const int biasedExponent = static_cast<int>(bits >> 23);
  std::uint64_t whole = bits & 0x7FFFFF;
  if (biasedExponent != 0) whole |= 0x800000;
  int binaryPlaces = (biasedExponent != 0 ? 150 : 149) - biasedExponent;
  // The trailing zero bits go, as far as there are binary places (whole is not 0).
  const int dropped = std::min(std::countr_zero(whole), std::max(binaryPlaces, 0));
  whole >>= dropped;
  binaryPlaces -= dropped;
  int decimals = 0;
  if (binaryPlaces < 0) {
    if (binaryPlaces < -39) return false;  // whole * 2^39 stays below 2^63
    whole <<= -binaryPlaces;
  } else {
    if (binaryPlaces > 17) return false;  // 5^17 * 2^24 stays below 2^64
    for (int i = 0; i < binaryPlaces; ++i) whole *= 5;
    decimals = binaryPlaces;
  }
  char digits[20];
  const int length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
  seven = sevenDigitsOf(digits, length, length - decimals);
  return true;
}

char* writeZeros(char* out, int count) {
  std::memset(out, '0', static_cast<std::size_t>(count));
  return out + count;
}

char* writeDigits(char* out, const char* digits, int count) {
  std::memcpy(out, digits, static_cast<std::size_t>(count));
  return out + count;
}

// Writes the unsigned text of |value| in the single-precision format,
// without the sign position and trailing blank; at most 12 characters.
// shortWay: a whole number below 10^7, whose exact expansion is its own
// digits, is written from them, and a magnitude with a short exact
// expansion takes its digits from 64-bit whole numbers; other magnitudes,
// and all without shortWay, from the whole expansion.
char* writeMagnitude(char* out, float value, bool shortWay) {
  if (std::isnan(value) || value == 0) {
    *out++ = '0';
    return out;
  }
  // An infinity shows as the largest value, which reads back from the data
  // file; its own text would read back as a failure or as 0.
  if (std::isinf(value)) value = FLT_MAX;
  const float magnitude = std::fabs(value);
  SevenDigits seven;
  if (shortWay && magnitude < 1e7f) {
    const auto whole = static_cast<std::int32_t>(magnitude);
    if (static_cast<float>(whole) == magnitude) return std::to_chars(out, out + 8, whole).ptr;
  }
  if (!shortWay || !shortSevenDigits(magnitude, seven)) seven = sevenDigits(magnitude);
  const char* d = seven.digits;
  const int k = seven.count;
  const int n = seven.n;
  if (n <= 7 && n - k >= -7) {
    if (n <= 0) {
      *out++ = '.';
      out = writeZeros(out, -n);
      return writeDigits(out, d, k);
    }
    if (k <= n) return writeZeros(writeDigits(out, d, k), n - k);
    out = writeDigits(out, d, n);
    *out++ = '.';
    return writeDigits(out, d + n, k - n);
  }
  *out++ = d[0];
  if (k > 1) {
    *out++ = '.';
    out = writeDigits(out, d + 1, k - 1);
  }
  const int e = n - 1;
  const int a = e < 0 ? -e : e;  // at most 45 for a float
  *out++ = 'E';
  *out++ = e >= 0 ? '+' : '-';
  *out++ = static_cast<char>('0' + a / 10);
  *out++ = static_cast<char>('0' + a % 10);
  return out;
}

// Negative zero and NaN take no minus sign.
bool isNegative(float value) { return value < 0; }

char* writeSignedNumber(char* out, float value, bool shortWay) {
  if (isNegative(value)) *out++ = '-';
  return writeMagnitude(out, value, shortWay);
}

}  // namespace

std::string integerText(std::int32_t value) {
  if (value < 0) return std::to_string(value) + ' ';
  return ' ' + std::to_string(value) + ' ';
}

std::string singleText(float value) {
  char text[singleTextLength];
  return std::string(text, writeSingleText(text, value));
}

char* writeSingleText(char* out, float value) {
  *out++ = isNegative(value) ? '-' : ' ';
  out = writeMagnitude(out, value, true);
  *out++ = ' ';
  return out;
}

std::string fileNumberText(float value) {
  char text[fileNumberLength];
  return std::string(text, writeSignedNumber(text, value, true));
}

char* writeFileNumber(char* out, float value) { return writeSignedNumber(out, value, true); }

std::string exactFileNumberText(float value) {
  char text[fileNumberLength];
  return std::string(text, writeSignedNumber(text, value, false));
}
