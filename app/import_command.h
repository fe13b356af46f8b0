#pragma once
// binwise --import FILE.csv: the inventory of the current directory from a
// spreadsheet.

#include "app/command_answer.h"
#include "app/command_line.h"

// Replaces the items of the current directory's data file with the rows of
// the CSV file that the request's operand names, keeping the technician's
// name and number, through the save that keeps the replaced file as the
// backup; says so in out (status 0), or that the data file held those items
// already and was not written. Everything is checked before anything is
// written: any problem is refused with status 1, the problems as checkImport
// lists them a line each in err, the data file left as it was. Refused too:
// a sheet without items, no data file yet (the first run records the
// technician), a data file that fails to load, a data file that a run holds,
// an interrupted run's work waiting in the rescue file, and a CSV file that
// readCsvFile refuses. A directory that cannot be locked is told first in
// err.
CommandAnswer importInventory(const CommandRequest& request);
