#pragma once
// Main-menu choice 1: look items up by part number or bin, or list them all,
// on the screen, with a dated hard copy on request.

#include "app/screen.h"

// Look-ups and listings until an empty entry; at once back with fewer than 3 items.
Screen stockReportSection();
