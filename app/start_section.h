#pragma once
// Entered at start-up, after the first-run set-up, and to quit: acts by modeFlag.

#include "app/screen.h"

// Clears the screen, then by modeFlag: "true" greets the technician after the
// first-run set-up, "save" writes the data file and ends the run (or, when
// that fails, shows why and goes back to the main menu with the work kept),
// anything else loads the data file (or sets up a first run when there is none).
Screen startSection();
