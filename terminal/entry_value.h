#pragma once
// Converting a typed entry line for its target: text, 16-bit integer or
// single-precision number. The numbers are read with the grammar that the
// data file's number fields share (number_grammar.h). Nothing here touches
// the screen.

#include <cstdint>
#include <string>
#include <string_view>

// Why an entry line was refused. The message of a refusal, when it has one,
// is shown before "Redo from start".
enum class EntryRefusal { none, redo, overflow, typeMismatch };

// "" for none and redo, "Overflow", "Type mismatch".
const char* refusalMessage(EntryRefusal refusal);

struct TextEntry {
  EntryRefusal refusal = EntryRefusal::none;
  std::string value;
};

struct IntegerEntry {
  EntryRefusal refusal = EntryRefusal::none;
  std::int16_t value = 0;
};

struct NumberEntry {
  EntryRefusal refusal = EntryRefusal::none;
  float value = 0;
};

// A text entry: leading blanks skipped; a quoted value runs to the next quote
// and may be followed only by blanks; an unquoted one runs to the end of the
// line, trailing spaces removed, and may not hold a comma.
TextEntry convertTextEntry(std::string_view line);

// A whole number from -32768 to 32767; fractions round half to even.
IntegerEntry convertIntegerEntry(std::string_view line);

// The nearest single-precision number.
NumberEntry convertNumberEntry(std::string_view line);
