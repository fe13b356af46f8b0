#pragma once
// The first run, when there is no data file yet: asks for the technician's
// name and number, which head every report, and goes on to the welcome screen.

#include "app/screen.h"

Screen firstRunSetup();
