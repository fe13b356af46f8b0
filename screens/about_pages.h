#pragma once
// Main-menu choice 5: the page about the program and the no-warranty page.

#include "app/screen.h"

// Shows the two pages, each ended by a key that stays queued, and hands back
// to the main menu.
Screen aboutPages();
