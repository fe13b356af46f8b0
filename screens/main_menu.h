#pragma once
// The hub: the six choices and the counts; reads a choice and hands on to it.

#include "app/screen_id.h"

Screen mainMenu();
