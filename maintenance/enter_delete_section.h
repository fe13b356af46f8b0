#pragma once
// Main-menu choice 2: entering new items and deleting items; the only place
// that adds, removes or reorders items.

#include "app/screen.h"

// Runs the section from its menu until a way out leads to the main menu.
Screen enterDeleteSection();
