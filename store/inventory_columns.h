#pragma once
// The columns of the inventory in a spreadsheet: the names that the export
// writes in its first row and that the import finds its columns by.

#include <array>
#include <string_view>

enum class InventoryColumn { partNumber, bin, have, want, need, price, description };

inline constexpr std::array<std::string_view, 7> inventoryColumnNames = {
    "Part number", "Bin", "Have", "Want", "Need", "Price", "Description",
};

// The name of column.
constexpr std::string_view columnName(InventoryColumn column) {
  return inventoryColumnNames[static_cast<std::size_t>(column)];
}
