#include "maintenance/sort_by_part_number.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "store/inventory_table.h"

namespace {

// The part numbers of the items, each packed into two integers whose unsigned
// comparison equals the byte-by-byte comparison of the 15 characters, with
// the slot each record stood in before the sort. Kept as separate arrays so
// that the comparison loop touches as little memory as it can.
struct PackedKeys {
  std::vector<std::uint64_t> high;  // characters 1..8
  std::vector<std::uint64_t> low;   // characters 9..15
  std::vector<std::int16_t> slot;
};

// Packs the part numbers of slots 1..n.
PackedKeys packKeys(int n) {
  PackedKeys keys{std::vector<std::uint64_t>(n), std::vector<std::uint64_t>(n), std::vector<std::int16_t>(n)};
  for (int i = 0; i < n; ++i) {
    const auto& bytes = program.table[i + 1].partNumber.bytes;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t b = 0; b < 8; ++b) high = high << 8 | static_cast<unsigned char>(bytes[b]);
    for (std::size_t b = 8; b < partNumberWidth; ++b) low = low << 8 | static_cast<unsigned char>(bytes[b]);
    keys.high[i] = high;
    keys.low[i] = low;
    keys.slot[i] = static_cast<std::int16_t>(i + 1);
  }
  return keys;
}

// True when no item's part number is greater than the next one's. Each slot
// then holds the least part number of the slots from it on, so the exchange
// sort would exchange nothing, equal part numbers included.
bool inPartNumberOrder(int n) {
  for (int slot = 1; slot < n; ++slot) {
    if (std::memcmp(program.table[slot].partNumber.bytes.data(), program.table[slot + 1].partNumber.bytes.data(),
                    partNumberWidth) > 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Runs the exchange sort (for each slot i, exchange with every later slot j
// whose part number is smaller) over packed keys instead of whole records, so
// that equal part numbers end exactly where that sort leaves them, then moves
// the records into the arrangement found.
bool sortByPartNumber() {
  int n = program.itemCount;
  if (n < 2 || inPartNumberOrder(n)) return false;
  PackedKeys keys = packKeys(n);

  bool moved = false;
  for (int i = 0; i + 1 < n; ++i) {
    // Slot i's key is held here while j runs; an exchange leaves the old
    // holder in slot j, as the exchange of whole records would.
    std::uint64_t high = keys.high[i];
    std::uint64_t low = keys.low[i];
    std::int16_t slot = keys.slot[i];
    for (int j = i + 1; j < n; ++j) {
      bool greater = high > keys.high[j] || (high == keys.high[j] && low > keys.low[j]);
      if (!greater) continue;
      std::swap(high, keys.high[j]);
      std::swap(low, keys.low[j]);
      std::swap(slot, keys.slot[j]);
      moved = true;
    }
    keys.high[i] = high;
    keys.low[i] = low;
    keys.slot[i] = slot;
  }
  if (!moved) return false;

  std::vector<InventoryRecord> before(program.table.begin() + 1, program.table.begin() + 1 + n);
  for (int i = 0; i < n; ++i) program.table[i + 1] = before[keys.slot[i] - 1];
  return true;
}
