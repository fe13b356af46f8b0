#include "store/inventory_table.h"

#include <memory>
#include <utility>

#include "store/data_file_state.h"

ProgramState program;

// In place: a fresh value built aside would be a second table on the stack.
void resetProgramState() {
  std::destroy_at(&program);
  std::construct_at(&program);
  dataFileState = DataFileState{};
}

int itemsInTable() {
  if (program.itemCount < 0) return 0;
  return program.itemCount > tableCapacity ? tableCapacity : program.itemCount;
}

void exchangeSlots(int a, int b) { std::swap(program.table[a], program.table[b]); }
