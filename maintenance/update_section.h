#pragma once
// Main-menu choice 3: changes quantities, one attribute, the technician's
// details or a part number, in place.

#include "app/screen_id.h"

Screen updateSection();
