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

// The selection rule of the section: true when search is the list keyword
// (LIST or list), or the first characters of partNumber (15 characters, its
// blanks included) are search, or the whole bin (4) is.
bool selectsItem(std::string_view search, std::string_view partNumber, std::string_view bin);
