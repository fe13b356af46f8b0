#include "maintenance/sort_by_part_number.h"

#include <cstdint>
#include <vector>

#include "store/inventory_table.h"

namespace {

// A part number packed into two integers whose unsigned comparison equals the
// byte-by-byte comparison of the 15 characters.
struct PackedKey {
  std::uint64_t high = 0;  // characters 1..8
  std::uint64_t low = 0;   // characters 9..15, then a zero byte
  std::int16_t slot = 0;   // the slot the record stood in before the sort
};

// Packs the part number of slot into its comparable form.
PackedKey packKey(int slot) {
  const auto& bytes = program.table[slot].partNumber.bytes;
  PackedKey key;
  for (std::size_t i = 0; i < 8; ++i) key.high = key.high << 8 | static_cast<unsigned char>(bytes[i]);
  for (std::size_t i = 8; i < partNumberWidth; ++i) key.low = key.low << 8 | static_cast<unsigned char>(bytes[i]);
  key.low <<= 8;
  key.slot = static_cast<std::int16_t>(slot);
  return key;
}

// True when a's part number comes after b's.
bool comesAfter(const PackedKey& a, const PackedKey& b) {
  return a.high > b.high || (a.high == b.high && a.low > b.low);
}

}  // namespace

// Runs the exchange sort (for each slot i, exchange with every later slot j
// that holds a smaller part number) over packed keys instead of whole
// records, so that equal part numbers end exactly where that sort leaves
// them, then moves the records into the arrangement found.
void sortByPartNumber() {
  int n = program.itemCount;
  if (n < 2) return;

  std::vector<PackedKey> keys;
  keys.reserve(n);
  for (int slot = 1; slot <= n; ++slot) keys.push_back(packKey(slot));

  bool moved = false;
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!comesAfter(keys[i], keys[j])) continue;
      std::swap(keys[i], keys[j]);
      moved = true;
    }
  }
  if (!moved) return;

  std::vector<InventoryRecord> before(program.table.begin() + 1, program.table.begin() + 1 + n);
  for (int i = 0; i < n; ++i) program.table[i + 1] = before[keys[i].slot - 1];
}
