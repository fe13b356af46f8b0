#pragma once
// binwise --history [SEARCH]: the history of the changes (store/history.h)
// for a person, oldest first, on out, for the items that SEARCH selects as
// the stock report's selection rule does: LIST or list, the default, every
// line, the technician's details included; otherwise the lines of the items
// whose part number begins with SEARCH or whose whole bin it is (a new part
// number or bin counts as well as the old one), and the imports, which
// concern every item. SEARCH is read by readSearch, which turns what it
// refuses into the usage error.
//
// Each change is one line: the date and time as recorded (2026-12-25
// 10:41), its word, the part number and bin, and the values, old -> new;
// texts in double quotes, an item entered or deleted with its values, an
// import with its count and sheet. A change not saved ends in "(not saved
// yet)" while its work waits to be saved, "(not saved: NOTE)" once it never
// will be, with the mark's note; a damaged line is "(damaged line N)" in
// every listing.
//
// Reads the history a line at a time as it writes, in a fixed amount of
// memory, and takes no lock. No history file: nothing on out, a line on err
// that says so, status 0; one that cannot be read, such as a symbolic link,
// is status 1 with the reason.

#include <cstdio>

#include "app/command_answer.h"
#include "app/command_line.h"

CommandAnswer showHistory(const CommandRequest& request, std::FILE* out);
