#pragma once
// The hub: the six choices and the counts; reads a choice and hands on to it.

#include "app/screen.h"

// Draws the menu with the current counts, marks the run for saving, reads one
// choice and hands on to its screen; any other value draws the menu again.
Screen mainMenu();
