// Any bytes as a CSV file to import: refused with problems that each name the
// file and a line, or taken as at most a table of items. Those export and
// import again with the same texts, each quantity as the data file reads the
// text it is saved as. Seven digits cannot hold every float: 1.00000006E+28
// is saved as 1E+28, which reads back as 9.99999944E+27, saved as
// 9.999999E+27. So the quantities' texts may change once, and from the second
// export on the items come back byte for byte and value for value.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "maintenance/inventory_import.h"
#include "reports/inventory_export.h"
#include "store/inventory_table.h"
#include "terminal/number_format.h"
#include "terminal/number_grammar.h"

namespace {

// The items of a table holding items, exported and imported again.
ImportCheck exportedAndImported(const std::vector<InventoryRecord>& items) {
  resetProgramState();
  replaceItems(items);
  return checkImport(inventoryCsv(), "f.csv");
}

std::string textFields(const InventoryRecord& item) {
  return item.partNumber.str() + item.bin.str() + item.description.str() + item.price.str();
}

// An item's fields as the data file holds them.
std::string fileFields(const InventoryRecord& item) {
  return textFields(item) + fileNumberText(item.have) + "," + fileNumberText(item.want);
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What loading a saved value gives.
float asLoaded(float value) { return readFileNumber(fileNumberText(value)).value; }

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

  const ImportCheck again = exportedAndImported(check.items);
  FUZZ_CHECK(again.problems.empty());
  FUZZ_CHECK(again.items.size() == check.items.size());
  for (std::size_t i = 0; i < check.items.size(); ++i) {
    FUZZ_CHECK(textFields(again.items[i]) == textFields(check.items[i]));
    FUZZ_CHECK(sameFloat(again.items[i].have, asLoaded(check.items[i].have)));
    FUZZ_CHECK(sameFloat(again.items[i].want, asLoaded(check.items[i].want)));
  }

  const ImportCheck third = exportedAndImported(again.items);
  FUZZ_CHECK(third.problems.empty());
  FUZZ_CHECK(third.items.size() == again.items.size());
  for (std::size_t i = 0; i < again.items.size(); ++i) {
    FUZZ_CHECK(fileFields(third.items[i]) == fileFields(again.items[i]));
    FUZZ_CHECK(sameFloat(third.items[i].have, again.items[i].have));
    FUZZ_CHECK(sameFloat(third.items[i].want, again.items[i].want));
  }
  return 0;
}
