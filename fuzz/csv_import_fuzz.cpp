// Any bytes as a CSV file to import: refused with problems that each name the
// file and a line, or taken as at most a table of items. Those export and
// import again with the same texts, each quantity as the data file reads the
// text it is saved as. Seven digits cannot hold every float: 1.00000006E+28
// is saved as 1E+28, which reads back as 9.99999944E+27, saved as
// 9.999999E+27. So the quantities' texts may change once, and from the second
// export on the items come back byte for byte and value for value.
//
// The same text compared with a data file's items whose part numbers, bins
// and prices look like numbers refuses it only for part numbers and bins a
// spreadsheet changed, and otherwise takes the same rows, with no price
// changed but to the old text of the same value. Read as a count and as a
// delivery against those items, it is refused with problems that name the
// file and a line, or changes only listed items, each once.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "maintenance/inventory_import.h"
#include "maintenance/spreadsheet_numbers.h"
#include "maintenance/stock_sheet.h"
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

// A data file's items that a spreadsheet may have changed.
std::vector<InventoryRecord> numberLikeItems() {
  const char* const keys[][3] = {{"00123", "0012", "12.50"}, {"123456789012", "1.50", ".5"},
                                 {"0.10", "007", "1E5"},     {"-0012", "1", "7.00"},
                                 {"AB-1", "A1", "3"},        {"00123", "B1", "012"}};
  std::vector<InventoryRecord> items;
  for (const auto& key : keys) {
    InventoryRecord& item = items.emplace_back();
    item.partNumber = key[0];
    item.bin = key[1];
    item.price = key[2];
  }
  return items;
}

bool isLookAlike(const std::string& problem) {
  return problem.find(" looks like ") != std::string::npos &&
         problem.ends_with("; open the column as text, or import with --as-is");
}

void checkComparedImport(std::string_view text, const ImportCheck& asIs) {
  const std::vector<InventoryRecord> replaced = numberLikeItems();
  const ImportCheck compared = checkImport(text, "f.csv", replaced);
  for (const std::string& problem : compared.problems) FUZZ_CHECK(problem.rfind("f.csv", 0) == 0);
  if (!compared.problems.empty()) {
    FUZZ_CHECK(compared.items.empty());
    if (asIs.problems.empty()) {
      for (const std::string& problem : compared.problems) {
        FUZZ_CHECK(isLookAlike(problem) || problem.ends_with("more problems not listed"));
      }
    }
    return;
  }
  FUZZ_CHECK(asIs.problems.empty());
  FUZZ_CHECK(compared.items.size() == asIs.items.size());
  for (std::size_t i = 0; i < asIs.items.size(); ++i) {
    const InventoryRecord& kept = compared.items[i];
    const InventoryRecord& taken = asIs.items[i];
    FUZZ_CHECK(kept.partNumber.view() == taken.partNumber.view() && kept.bin.view() == taken.bin.view());
    if (kept.price.view() == taken.price.view()) continue;
    bool oldText = false;
    for (const InventoryRecord& old : replaced) {
      oldText = oldText || (old.partNumber.view() == kept.partNumber.view() && old.price.view() == kept.price.view());
    }
    FUZZ_CHECK(oldText);
  }
}

void checkStockSheets(std::string_view text) {
  resetProgramState();
  replaceItems(numberLikeItems());
  for (StockSheet kind : {StockSheet::count, StockSheet::delivery}) {
    const StockSheetCheck check = checkStockSheet(text, "f.csv", kind);
    for (const std::string& problem : check.problems) FUZZ_CHECK(problem.rfind("f.csv", 0) == 0);
    if (!check.problems.empty()) {
      FUZZ_CHECK(check.changes.empty() && check.listed == 0);
      continue;
    }
    FUZZ_CHECK(check.changes.size() <= static_cast<std::size_t>(check.listed));
    std::vector<int> slots;
    for (const QuantityChange& change : check.changes) {
      FUZZ_CHECK(change.slot >= 1 && change.slot <= program.itemCount);
      FUZZ_CHECK(std::find(slots.begin(), slots.end(), change.slot) == slots.end());
      slots.push_back(change.slot);
      const InventoryRecord& item = program.table[change.slot];
      FUZZ_CHECK(change.partNumber.view() == item.partNumber.view() && sameFloat(change.oldHave, item.have));
      FUZZ_CHECK(!sameFloat(change.newHave, change.oldHave));
    }
  }
}

// What loading a saved value gives.
float asLoaded(float value) { return readFileNumber(fileNumberText(value)).value; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ImportCheck check = checkImport(text, "f.csv");
  checkComparedImport(text, check);
  checkStockSheets(text);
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
