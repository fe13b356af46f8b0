#pragma once
// Main-menu choice 3: changes quantities, one attribute, the technician's
// details or a part number, in place.

#include "app/screen.h"

// Runs the section from its menu until a way out leads to the main menu.
Screen updateSection();
