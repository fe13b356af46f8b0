#pragma once
// Main-menu choice 1: look items up by part number or bin, or list them all,
// on the screen, with a dated hard copy on request.

#include <string_view>

#include "app/screen.h"

// Look-ups and listings until an empty entry; at once back with fewer than 3 items.
Screen stockReportSection();

// The dated hard copy of the items that search selects (every item for LIST
// or list, else those whose part number begins with search or whose whole bin
// is search), as one printer job: what the section prints on "y". Throws
// PrinterFailure.
void printStockHardCopy(std::string_view search);
