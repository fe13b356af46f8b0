#pragma once
// binwise --import [--as-is] FILE.csv: the inventory of the current
// directory from a spreadsheet.

#include "app/command_answer.h"
#include "app/command_line.h"

// Replaces the items of the current directory's data file with the rows of
// the CSV file that the request's operand names, keeping the technician's
// name and number, through the save that keeps the replaced file as the
// backup; says so in out (status 0), or that the data file held those items
// already and was not written. Everything is checked before anything is
// written: any problem is refused with status 1, the problems as checkImport
// lists them a line each in err (a sheet without items among them), the data
// file left as it was. The rows are compared with the items they replace,
// unless the request has the flag --as-is. Refused too as changeDataFile
// refuses, and a CSV file that readSheet cannot read.
CommandAnswer importInventory(const CommandRequest& request);
