#pragma once
// Main-menu choice 4: counts the items below their wanted quantity and prints
// them, with the quantity to order, when the technician says the printer is ready.

#include "app/screen.h"

// Counts, asks, prints on "y", and goes back to the main menu.
Screen restockingSection();

// How many items have less on hand than wanted.
int restockingCount();

// The dated restocking list of those items, with the quantity to order, as
// one printer job: what the section prints on "y". Throws PrinterFailure.
void printRestockingReport();
