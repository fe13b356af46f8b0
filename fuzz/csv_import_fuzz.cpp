// Any bytes as a CSV file to import: refused with problems that each name the
// file and a line, or taken as at most a table of items, which export and
// import again to the very same items.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "maintenance/inventory_import.h"
#include "reports/inventory_export.h"
#include "store/inventory_table.h"
#include "terminal/number_format.h"

namespace {

// An item's fields as the data file holds them.
std::string fileFields(const InventoryRecord& item) {
  return item.partNumber.str() + item.bin.str() + fileNumberText(item.have) + "," + fileNumberText(item.want) +
         item.description.str() + item.price.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ImportCheck check = checkImport(text, "f.csv");
  if (!check.problems.empty()) {
    FUZZ_CHECK(check.items.empty());
    for (const std::string& problem : check.problems) {
      FUZZ_CHECK(problem.rfind("f.csv:", 0) == 0);
      FUZZ_CHECK(problem.find('\n') == std::string::npos && problem.find('\r') == std::string::npos);
    }
    return 0;
  }
  FUZZ_CHECK(check.items.size() <= static_cast<std::size_t>(tableCapacity));

  resetProgramState();
  replaceItems(check.items);
  const ImportCheck again = checkImport(inventoryCsv(), "f.csv");
  FUZZ_CHECK(again.problems.empty());
  FUZZ_CHECK(again.items.size() == check.items.size());
  for (std::size_t i = 0; i < check.items.size(); ++i) {
    FUZZ_CHECK(fileFields(again.items[i]) == fileFields(check.items[i]));
  }
  return 0;
}
