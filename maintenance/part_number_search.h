#pragma once
// Finding an item by its whole 15-character part number.

#include "store/inventory_table.h"

// The first item slot (1..itemCount) whose part number equals partNumber
// byte for byte, or 0 when none does.
int findPartNumber(const FixedText<partNumberWidth>& partNumber);
