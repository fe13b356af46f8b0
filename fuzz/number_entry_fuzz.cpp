// Any line as a number entry or a data-file number field, and any float bits
// through the number formats.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "terminal/entry_value.h"
#include "terminal/number_format.h"
#include "terminal/number_grammar.h"

namespace {

bool knownRefusal(EntryRefusal refusal) {
  switch (refusal) {
    case EntryRefusal::none:
    case EntryRefusal::redo:
    case EntryRefusal::overflow:
    case EntryRefusal::typeMismatch:
      return true;
  }
  return false;
}

// The screen form is the file form with the sign position and one trailing blank.
void checkFormats(float value) {
  const std::string file = fileNumberText(value);
  const std::string screen = singleText(value);
  FUZZ_CHECK(!file.empty() && file.size() <= 13);
  const std::string expected = (file[0] == '-' ? file : " " + file) + " ";
  FUZZ_CHECK(screen == expected);
  if (!std::isfinite(value)) return;

  // Seven significant digits read back within half a unit of the seventh
  // digit (plus the rounding to single precision).
  const SingleValue back = readFileNumber(file);
  FUZZ_CHECK(!back.overflow);
  const double error = std::fabs(static_cast<double>(back.value) - value);
  FUZZ_CHECK(error <= std::fabs(static_cast<double>(value)) * 6e-7 + 1e-45);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const NumberEntry number = convertNumberEntry(line);
  FUZZ_CHECK(knownRefusal(number.refusal));
  if (number.refusal == EntryRefusal::none) {
    FUZZ_CHECK(std::isfinite(number.value));
    checkFormats(number.value);
  }

  const IntegerEntry integer = convertIntegerEntry(line);
  FUZZ_CHECK(knownRefusal(integer.refusal));
  if (integer.refusal == EntryRefusal::none) {
    const std::string text = integerText(integer.value);
    FUZZ_CHECK(text == (integer.value < 0 ? "" : " ") + std::to_string(integer.value) + " ");
  }

  const SingleValue field = readFileNumber(line);
  if (!field.overflow) {
    FUZZ_CHECK(std::isfinite(field.value));
    checkFormats(field.value);
  }

  // The formats on every bit pattern, infinities and NaNs included.
  if (size >= sizeof(float)) {
    float bits;
    std::memcpy(&bits, data, sizeof bits);
    if (std::isfinite(bits)) checkFormats(bits);
  }
  return 0;
}
