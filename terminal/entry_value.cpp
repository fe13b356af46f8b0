#include "terminal/entry_value.h"

#include <charconv>
#include <cmath>

namespace {

// Significant digits kept from a decimal number. The halfway points between
// two floats have at most 113 significant digits, so a cut after 200 with a
// sticky nonzero digit standing for the rest rounds exactly as the whole text.
constexpr std::size_t keptDigits = 200;
// Exponent digits stop counting here: any larger exponent means the same.
constexpr std::int64_t exponentCap = 1'000'000'000'000;

// Blanks inside a typed number: ignored.
bool isNumberBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Blanks around a typed text.
bool isTextBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number read from text, before it meets its target. A decimal number is
// 0.digits * 10^pointAt; a based (&H, &O) one is mantissa * 2^shift plus
// lower bits that are nonzero when sticky is set.
struct ScannedNumber {
  bool found = false;  // at least one digit
  std::size_t end = 0;  // just after the number's last character
  bool based = false;
  bool negative = false;
  bool hasPoint = false;
  bool hasExponent = false;
  std::string digits;  // no leading zeros; no trailing zeros unless sticky
  std::int64_t pointAt = 0;
  std::uint64_t mantissa = 0;
  std::int64_t shift = 0;
  bool sticky = false;
};

// Reads the longest decimal number at the start of text: sign, digits with
// one optional point, an optional E or D exponent with at least one digit.
ScannedNumber scanDecimal(std::string_view text) {
  ScannedNumber number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  bool afterPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      number.hasPoint = true;
      continue;
    }
    if (!isDigit(c)) break;
    number.found = true;
    if (number.digits.empty() && c == '0') {
      if (afterPoint) --number.pointAt;
      continue;
    }
    if (!afterPoint) ++number.pointAt;
    if (number.digits.size() < keptDigits) {
      number.digits += c;
    } else {
      number.sticky = number.sticky || c != '0';
    }
  }
  if (!number.found) return number;
  if (number.sticky) {
    number.digits += '1';
  } else {
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  }
  number.end = i;

  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
    if (j < text.size() && isDigit(text[j])) {
      std::int64_t exponent = 0;
      for (; j < text.size() && isDigit(text[j]); ++j) {
        if (exponent < exponentCap) exponent = exponent * 10 + (text[j] - '0');
      }
      number.hasExponent = true;
      number.pointAt += negativeExponent ? -exponent : exponent;
      number.end = j;
    }
  }
  return number;
}

// Reads "&H" and hex digits, "&O" and octal digits, or (when plainAmpersand)
// "&" and octal digits at the start of text.
ScannedNumber scanBased(std::string_view text, bool plainAmpersand) {
  ScannedNumber number;
  number.based = true;
  if (text.size() < 2 || text[0] != '&') return number;
  int bits = 3;
  std::size_t i = 2;
  if (text[1] == 'H' || text[1] == 'h') {
    bits = 4;
  } else if (text[1] != 'O' && text[1] != 'o') {
    if (!plainAmpersand) return number;
    i = 1;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '7') digit = c - '0';
    if (bits == 4 && (c == '8' || c == '9')) digit = c - '0';
    if (bits == 4 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (bits == 4 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) break;
    number.found = true;
    if (number.mantissa < (std::uint64_t{1} << 60)) {
      number.mantissa = number.mantissa << bits | static_cast<std::uint64_t>(digit);
    } else if (number.shift < exponentCap) {
      number.shift += bits;
      number.sticky = number.sticky || digit != 0;
    }
  }
  number.end = i;
  return number;
}

// A number's nearest single-precision value; overflow beyond its range.
struct SingleValue {
  bool overflow = false;
  float value = 0;
};

SingleValue toSingle(const ScannedNumber& number) {
  SingleValue result;
  if (number.based) {
    // The mantissa holds at least 57 bits once lower bits are cut, so the
    // sticky bit in its lowest place only breaks what would be a tie.
    const float top = static_cast<float>(number.mantissa | (number.sticky ? 1u : 0u));
    if (number.shift > 200) {
      result.overflow = true;
      return result;
    }
    result.value = std::ldexp(top, static_cast<int>(number.shift));
    result.overflow = std::isinf(result.value);
    return result;
  }
  if (number.digits.empty()) return result;
  // 0.d * 10^39 is at least 1e38; beyond 39 the value passes 1e39, above the
  // largest float. Below -46 it is under half the smallest one.
  if (number.pointAt > 39) {
    result.overflow = true;
    return result;
  }
  if (number.pointAt < -46) return result;
  const std::string text = "0." + number.digits + "e" + std::to_string(number.pointAt);
  float value = 0;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    result.overflow = number.pointAt > 0;
    return result;
  }
  if (value == 0) return result;  // never a negative zero
  result.value = number.negative ? -value : value;
  return result;
}

// A number rounded to a whole number, halfway to even, decided on the exact
// digits. tooLarge when the magnitude passes 100000 (beyond any 16-bit value).
struct WholeValue {
  bool tooLarge = false;
  bool wasWhole = true;
  std::int32_t value = 0;
};

WholeValue toWhole(const ScannedNumber& number) {
  WholeValue result;
  if (number.based) {
    if (number.shift > 0 || number.mantissa > 100000) {
      result.tooLarge = true;
      return result;
    }
    result.value = static_cast<std::int32_t>(number.mantissa);
    return result;
  }
  const std::string& d = number.digits;
  if (d.empty()) return result;
  if (number.pointAt > 5) {
    result.tooLarge = true;
    result.wasWhole = static_cast<std::int64_t>(d.size()) <= number.pointAt;
    return result;
  }
  std::int32_t whole = 0;
  for (std::int64_t i = 0; i < number.pointAt; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    whole = whole * 10 + (at < d.size() ? d[at] - '0' : 0);
  }
  const std::size_t fractionAt = number.pointAt > 0 ? static_cast<std::size_t>(number.pointAt) : 0;
  result.wasWhole = d.size() <= fractionAt && number.pointAt >= 0;
  if (number.pointAt >= 0 && d.size() > fractionAt) {
    const char first = d[fractionAt];
    const bool halfway = first == '5' && d.size() == fractionAt + 1;
    if (first > '5' || (first == '5' && !halfway) || (halfway && whole % 2 == 1)) ++whole;
  }
  result.value = number.negative ? -whole : whole;
  return result;
}

// A typed number line checked for its form and its type character; refusal
// none means the number (or, when !number.found, an empty line) is valid.
struct TypedNumber {
  EntryRefusal refusal = EntryRefusal::none;
  ScannedNumber number;
};

TypedNumber scanTypedNumber(std::string_view line) {
  TypedNumber typed;
  std::size_t start = 0;
  while (start < line.size() && isNumberBlank(line[start])) ++start;
  if (start == line.size()) return typed;

  std::string_view rest;
  std::string withoutBlanks;
  if (line[start] == '&') {
    // No blanks inside these forms; blanks may stand around them.
    typed.number = scanBased(line.substr(start), true);
    rest = line.substr(start + typed.number.end);
    while (!rest.empty() && isNumberBlank(rest.front())) rest.remove_prefix(1);
  } else {
    withoutBlanks.reserve(line.size() - start);
    for (std::size_t i = start; i < line.size(); ++i) {
      if (!isNumberBlank(line[i])) withoutBlanks += line[i];
    }
    typed.number = scanDecimal(withoutBlanks);
    rest = std::string_view(withoutBlanks).substr(typed.number.end);
  }
  if (!typed.number.found) {
    typed.refusal = EntryRefusal::redo;
    return typed;
  }

  char typeCharacter = 0;
  if (!rest.empty() && (rest[0] == '!' || rest[0] == '#' || rest[0] == '%' || rest[0] == '&')) {
    typeCharacter = rest[0];
    rest.remove_prefix(1);
  }
  while (!rest.empty() && isNumberBlank(rest.front())) rest.remove_prefix(1);
  if (!rest.empty()) {
    typed.refusal = EntryRefusal::redo;
    return typed;
  }

  if (typeCharacter == '%') {
    const WholeValue whole = toWhole(typed.number);
    if (!whole.wasWhole || whole.tooLarge || whole.value < -32768 || whole.value > 32767) {
      typed.refusal = EntryRefusal::typeMismatch;
    }
  }
  if (typeCharacter == '&' && (typed.number.hasPoint || typed.number.hasExponent)) {
    typed.refusal = EntryRefusal::typeMismatch;
  }
  return typed;
}

}  // namespace

const char* refusalMessage(EntryRefusal refusal) {
  switch (refusal) {
    case EntryRefusal::none:
    case EntryRefusal::redo:
      return "";
    case EntryRefusal::overflow:
      return "Overflow";
    case EntryRefusal::typeMismatch:
      return "Type mismatch";
  }
  return "";
}

TextEntry convertTextEntry(std::string_view line) {
  TextEntry entry;
  std::size_t start = 0;
  while (start < line.size() && isTextBlank(line[start])) ++start;
  std::string_view rest = line.substr(start);
  if (rest.empty()) return entry;

  if (rest.front() == '"') {
    rest.remove_prefix(1);
    const std::size_t close = rest.find('"');
    if (close == std::string_view::npos) {
      entry.value = rest;
      return entry;
    }
    for (const char c : rest.substr(close + 1)) {
      if (!isTextBlank(c)) {
        entry.refusal = EntryRefusal::redo;
        return entry;
      }
    }
    entry.value = rest.substr(0, close);
    return entry;
  }

  if (rest.find(',') != std::string_view::npos) {
    entry.refusal = EntryRefusal::redo;
    return entry;
  }
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  entry.value = rest;
  return entry;
}

IntegerEntry convertIntegerEntry(std::string_view line) {
  IntegerEntry entry;
  const TypedNumber typed = scanTypedNumber(line);
  entry.refusal = typed.refusal;
  if (typed.refusal != EntryRefusal::none || !typed.number.found) return entry;
  const WholeValue whole = toWhole(typed.number);
  if (whole.tooLarge || whole.value < -32768 || whole.value > 32767) {
    entry.refusal = EntryRefusal::overflow;
    return entry;
  }
  entry.value = static_cast<std::int16_t>(whole.value);
  return entry;
}

NumberEntry convertNumberEntry(std::string_view line) {
  NumberEntry entry;
  const TypedNumber typed = scanTypedNumber(line);
  entry.refusal = typed.refusal;
  if (typed.refusal != EntryRefusal::none || !typed.number.found) return entry;
  const SingleValue single = toSingle(typed.number);
  if (single.overflow) {
    entry.refusal = EntryRefusal::overflow;
    return entry;
  }
  entry.value = single.value;
  return entry;
}

FileNumber readFileNumber(std::string_view field) {
  FileNumber result;
  std::size_t start = 0;
  while (start < field.size() && isNumberBlank(field[start])) ++start;
  field.remove_prefix(start);
  const ScannedNumber number =
      !field.empty() && field.front() == '&' ? scanBased(field, false) : scanDecimal(field);
  if (!number.found) return result;
  const SingleValue single = toSingle(number);
  result.overflow = single.overflow;
  result.value = single.overflow ? 0 : single.value;
  return result;
}
