#pragma once
// Shared set-up for the maintenance sections' tests: a fresh program state on
// a scripted terminal, and a quick way to list items.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "store/inventory_table.h"
#include "terminal/console.h"
#include "tests/support/scripted_terminal.h"

// Text cut or padded to width, as a fixed-width field holds it.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

// Appends an item in the next slot.
inline void listItem(std::string_view partNumber, std::string_view bin = "B1", float have = 1, float want = 2,
                     std::string_view price = "1.00", std::string_view description = "part") {
  program.itemCount = static_cast<std::int16_t>(program.itemCount + 1);
  InventoryRecord& record = program.table[program.itemCount];
  record.partNumber.assign(partNumber);
  record.bin.assign(bin);
  record.have = have;
  record.want = want;
  record.price.assign(price);
  record.description.assign(description);
}

// The part numbers of slots 1..itemCount, trailing blanks removed.
inline std::vector<std::string> listedPartNumbers() {
  std::vector<std::string> partNumbers;
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    std::string partNumber = program.table[slot].partNumber.str();
    partNumber.erase(partNumber.find_last_not_of(' ') + 1);
    partNumbers.push_back(partNumber);
  }
  return partNumbers;
}

class MaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProgramState();
    useTerminal(terminal);
    setUpScreen();
  }
  ScriptedTerminal terminal;
};
