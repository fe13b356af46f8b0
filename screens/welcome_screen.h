#pragma once
// The greeting shown once per run, with the technician and the item count.

#include "app/screen_id.h"

Screen welcomeScreen();
