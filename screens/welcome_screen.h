#pragma once
// The greeting shown once per run, with the technician and the item count.

#include "app/screen.h"

// Shows the greeting, the technician and the item count, waits for a key
// (left queued for the menu's entry) and hands on to the main menu.
Screen welcomeScreen();
