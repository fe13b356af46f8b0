// Any line as a text entry: refused, or a value taken whole from the line.

#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "terminal/entry_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const TextEntry entry = convertTextEntry(line);
  FUZZ_CHECK(entry.refusal == EntryRefusal::none || entry.refusal == EntryRefusal::redo);
  if (entry.refusal != EntryRefusal::none) return 0;

  // The value is one stretch of the line: nothing added, nothing joined.
  FUZZ_CHECK(line.find(entry.value) != std::string_view::npos);
  // Only a quoted value may hold a comma, and it then has no quote inside.
  if (entry.value.find(',') != std::string::npos) {
    FUZZ_CHECK(line.find('"') != std::string_view::npos);
    FUZZ_CHECK(entry.value.find('"') == std::string::npos);
  }
  return 0;
}
