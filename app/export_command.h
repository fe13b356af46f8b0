#pragma once
// binwise --export [FILE]: the inventory of the current directory for a
// spreadsheet.

#include "app/command_answer.h"
#include "app/command_line.h"

// The data file of the current directory, read as a run reads it at start.
// Without an operand, as CSV in the answer's out (status 0). With one, FILE,
// written to FILE through a safe replacement (never half a file): CSV for a
// name ending in .csv, an Excel workbook for .xlsx (in any letter case), and
// one line in out that says so; any other name is a usage error, and a FILE
// that is the data file itself, or cannot be replaced, is refused (status 1)
// with the file left as it was. No data file, or one that fails to load, is
// a message in err and status 1. Takes no lock and never writes the data
// file, so it works while a run holds it; what that run has not saved is not
// in it.
CommandAnswer exportInventory(const CommandRequest& request);
