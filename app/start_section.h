#pragma once
// Entered at start-up, after the first-run set-up, and to quit: acts by modeFlag.

#include "app/screen_id.h"

Screen startSection();
