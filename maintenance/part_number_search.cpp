/*
 * Scans the slots upward from 1, so among duplicates the lowest slot wins.
 */
#include "maintenance/part_number_search.h"

int findPartNumber(const FixedText<partNumberWidth>& partNumber) {
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    if (program.table[slot].partNumber.view() == partNumber.view()) return slot;
  }
  return 0;
}
