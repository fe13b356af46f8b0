#pragma once
// Main-menu choice 4: counts the items below their wanted quantity and prints
// them, with the quantity to order, when the technician says the printer is ready.

#include "app/screen.h"

// Counts, asks, prints on "y", and goes back to the main menu.
Screen restockingSection();
