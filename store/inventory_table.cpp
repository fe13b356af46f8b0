#include "store/inventory_table.h"

#include <memory>
#include <utility>

// All zero from the start, without code that writes the table's pages
// before anything is loaded into them.
constinit ProgramState program;

// In place: a fresh value built aside would be a second table on the stack.
void resetProgramState() {
  std::destroy_at(&program);
  std::construct_at(&program);
}

void exchangeSlots(int a, int b) { std::swap(program.table[a], program.table[b]); }
