/*
 * Turns a line typed by the user into a text, 16-bit integer or single value, or into a refusal
 * that says why it was not taken. Both numeric conversions first go through scanTypedNumber, which
 * settles the form and the type character, and only then check the range of their own result. The
 * text conversion works alone, with its own quoting and comma rules. A refused or blank line
 * returns before a value is assigned.
 */
#include "terminal/entry_value.h"

#include "terminal/number_grammar.h"

namespace {

// Blanks inside a typed number: ignored.
bool isNumberBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Blanks around a typed text.
bool isTextBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A typed number line checked for its form and its type character; refusal
// none means the number (or, when !number.found, an empty line) is valid.
struct TypedNumber {
  EntryRefusal refusal = EntryRefusal::none;
  NumberScan number;
};

TypedNumber scanTypedNumber(std::string_view line) {
  TypedNumber typed;
  std::size_t start = 0;
  while (start < line.size() && isNumberBlank(line[start])) ++start;
  if (start == line.size()) return typed;

  std::string_view rest;
  // Declared out here because rest becomes a view into it, which must stay valid until the end of
  // the function.
  std::string withoutBlanks;
  if (line[start] == '&') {
    // No blanks inside these forms; blanks may stand around them.
    scanNumberText(typed.number, line);
    rest = line.substr(typed.number.length);
    while (!rest.empty() && isNumberBlank(rest.front())) rest.remove_prefix(1);
  } else {
    withoutBlanks.reserve(line.size() - start);
    for (std::size_t i = start; i < line.size(); ++i) {
      // Dropping the blanks joins the digits, so "1 2 3" is scanned as 123.
      if (!isNumberBlank(line[i])) withoutBlanks += line[i];
    }
    scanNumberText(typed.number, withoutBlanks);
    rest = std::string_view(withoutBlanks).substr(typed.number.length);
  }
  if (!typed.number.found) {
    typed.refusal = EntryRefusal::redo;
    return typed;
  }

  char typeCharacter = 0;
  // At most one type character is taken, so "5%%" leaves a "%" over and is refused with redo
  // below.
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
    const WholeValue whole = wholeValueOf(typed.number);
    // With "%" the range is part of the type: "40000%" is a type mismatch here, while a plain
    // "40000" passes and becomes an overflow in convertIntegerEntry.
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

// Both none and redo give an empty text, so the message alone does not tell a valid entry from one
// to be typed again.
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
      // Without a closing quote the rest of the line is the value, commas and trailing blanks
      // included.
      entry.value = rest;
      return entry;
    }
    // Only blanks may follow the closing quote: "a,b" in quotes gives a,b, but any further
    // character means redo.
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
  // A blank line leaves here with refusal none.
  if (typed.refusal != EntryRefusal::none || !typed.number.found) return entry;
  const WholeValue whole = wholeValueOf(typed.number);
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
  const SingleValue single = singleValueOf(typed.number);
  if (single.overflow) {
    entry.refusal = EntryRefusal::overflow;
    return entry;
  }
  entry.value = single.value;
  return entry;
}
