#pragma once
// binwise --count FILE.csv and binwise --receive FILE.csv: a stock count and
// a delivery from a sheet, without the screen.

#include "app/command_answer.h"
#include "app/command_line.h"

// Sets the quantity on hand of each part that the sheet named by the
// request's operand lists (columns "Part number" and "Have") to the one
// counted, leaving every other item as it is, through the save that keeps
// the replaced file as the backup. Says in out, a line each, every item whose
// quantity changed ("AB-1234: 5 on hand, now 7", the quantities in the data
// file's form), then how many the sheet counted and changed, and sets
// changedDataFile. A sheet that changes no quantity, or none that the data
// file's bytes show, writes nothing and says so, so that the backup stays.
// Any problem that checkStockSheet finds refuses the whole count, a line
// each in err (status 1), nothing changed; refused too as changeDataFile
// refuses, and a sheet that readSheet cannot read.
CommandAnswer countStock(const CommandRequest& request);

// The same for a delivery (columns "Part number" and "Received"): adds what
// was received to the quantity on hand.
CommandAnswer receiveStock(const CommandRequest& request);
