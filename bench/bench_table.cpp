/*
 * Builds the shared test data: a full table with the same content on each run, the file bytes the
 * program's own save makes of it, and scratch directories to hold them. The table is global state,
 * so fillFullTable replaces whatever was there, and saveTableIn writes whatever it holds at the
 * call. The save goes to the working directory, which saveTableIn switches for the whole process
 * and then restores.
 */
#include "bench/bench_table.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "store/data_file.h"
#include "store/inventory_table.h"

// 701 items of the sizes a technician keeps: part numbers like "AB-01234",
// bins, quantities, prices, descriptions.
void fillFullTable() {
  resetProgramState();
  program.techName = "A TECHNICIAN";
  program.techNumber = "17";
  std::mt19937 random(701);
  std::vector<int> order(tableCapacity);
  for (int i = 0; i < tableCapacity; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (int slot = 1; slot <= tableCapacity; ++slot) {
    InventoryRecord& record = program.table[slot];
    // The remainder is taken first, then divided: only a remainder of 49 gives 1. So 49 becomes 48
    // and shares the part number "WB-01776" with the real 48.
    const int n = order[slot - 1] - order[slot - 1] % 50 / 49;  // a few equal part numbers
    char text[64];
    std::snprintf(text, sizeof text, "%c%c-%05d", 'A' + n % 26, 'A' + n / 26 % 26, n * 37 % 100000);
    record.partNumber = text;
    std::snprintf(text, sizeof text, "%c%d", 'A' + n % 8, n % 40);
    record.bin = text;
    record.have = static_cast<float>(n % 13);
    record.want = static_cast<float>(n % 7) + 0.5f;
    std::snprintf(text, sizeof text, "%d.%02d", n % 300, n % 100);
    record.price = text;
    std::snprintf(text, sizeof text, "SPARE PART NUMBER %d FOR UNIT %d", n, n % 17);
    record.description = text;
  }
  program.itemCount = tableCapacity;
  program.previousCount = tableCapacity;
}

std::string saveTableIn(const std::string& directory) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  saveDataFile();
  std::filesystem::current_path(previous);
  std::ifstream in(directory + "/RARE.001", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string makeScratchDirectory(const char* purpose, const std::string& parent) {
  std::string pattern = (parent.empty() ? std::filesystem::temp_directory_path().string() : parent) + "/binwise-";
  pattern += purpose;
  pattern += "-XXXXXX";
  // mkdtemp needs the six X's last and writes the chosen name over them in place, so pattern then
  // holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

void removeScratchDirectory(const std::string& directory) {
  // With an error code remove_all reports failure without throwing, which matters because
  // destructors call this.
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}
