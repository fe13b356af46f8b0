#pragma once
// binwise --export: the inventory of the current directory for a spreadsheet.

#include "app/command_answer.h"

// The data file of the current directory, read as a run reads it at start,
// as CSV in the answer's out (status 0). No data file, or one that fails to
// load, is a message in err and status 1. Takes no lock and writes no file,
// so it works while a run holds the data file; what that run has not saved
// is not in it.
CommandAnswer exportInventory();
