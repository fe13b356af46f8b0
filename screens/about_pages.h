#pragma once
// Main-menu choice 5: the page about the program and the no-warranty page.

#include "app/screen_id.h"

Screen aboutPages();
