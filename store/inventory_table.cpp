#include "store/inventory_table.h"

#include <utility>

ProgramState program;

void resetProgramState() { program = ProgramState{}; }

void exchangeSlots(int a, int b) { std::swap(program.table[a], program.table[b]); }
