// sortByPartNumber on a full table of 701 items in four arrangements. The
// sort runs each time the entering-and-deleting menu is drawn; a table
// already in order, as on every visit without a change, costs only the check
// of its order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "bench/bench_table.h"
#include "maintenance/sort_by_part_number.h"
#include "store/inventory_table.h"

namespace {

enum class Arrangement { sorted, reversed, random, equalPartNumbers };

// The full table in the arrangement asked for.
InventoryTable arrangedTable(Arrangement arrangement) {
  fillFullTable();
  InventoryRecord* first = &program.table[1];
  InventoryRecord* last = first + tableCapacity;
  auto byPartNumber = [](const InventoryRecord& a, const InventoryRecord& b) {
    return a.partNumber.view() < b.partNumber.view();
  };
  switch (arrangement) {
    case Arrangement::sorted:
      std::stable_sort(first, last, byPartNumber);
      break;
    case Arrangement::reversed:
      std::stable_sort(first, last, byPartNumber);
      std::reverse(first, last);
      break;
    case Arrangement::random:
      std::shuffle(first, last, std::mt19937(7));
      break;
    case Arrangement::equalPartNumbers: {
      // Ten part numbers shared by all items, in random order.
      std::mt19937 random(11);
      for (InventoryRecord* record = first; record != last; ++record) {
        record->partNumber = std::string("SAME-") + static_cast<char>('0' + random() % 10);
      }
      break;
    }
  }
  return program.table;
}

void sortFullTable(benchmark::State& state, Arrangement arrangement) {
  const InventoryTable arranged = arrangedTable(arrangement);
  for (auto _ : state) {
    state.PauseTiming();
    program.table = arranged;
    program.itemCount = tableCapacity;
    state.ResumeTiming();
    sortByPartNumber();
    benchmark::DoNotOptimize(program.table[1]);
  }
}
BENCHMARK_CAPTURE(sortFullTable, sorted, Arrangement::sorted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sortFullTable, reversed, Arrangement::reversed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sortFullTable, random, Arrangement::random)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sortFullTable, equal_part_numbers, Arrangement::equalPartNumbers)->Unit(benchmark::kMicrosecond);

}  // namespace
