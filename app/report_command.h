#pragma once
// binwise --report and binwise --print: the stock report's hard copy and the
// restocking list without the screen, from the data file of the current
// directory.
//
// Each reads the data file as a run reads it at start and takes no lock: it
// tries the lock for a moment only, to tell whether a run holds the file,
// and then says so in err (what that run has not saved is not in the
// report) and still reports. No data file, or one that fails to load, is a
// message in err and status 1. The stock report's search is the request's
// operand as readSearch takes it; a search it refuses is its usage error,
// given before the data file is read.

#include <string>
#include <vector>

#include "app/command_answer.h"
#include "app/command_line.h"
#include "terminal/printer.h"

// The stock report's hard copy for the search, in out as the job's lines
// (UTF-8, LF line ends, no trailing blanks).
CommandAnswer reportStock(const CommandRequest& request);

// The restocking list's hard copy in out as reportStock gives its report;
// nothing at all when no item is below its wanted quantity (status 0).
CommandAnswer reportRestock();

// The stock report's hard copy for the search as a job on printer (the
// spooler, in the program). A job that fails is status 1 with what the
// printer said about it on err, the lines of troubles (SpoolerPrinter's),
// or the failure's message when it said nothing.
CommandAnswer printStock(const CommandRequest& request, PrinterDevice& printer,
                         const std::vector<std::string>& troubles);

// The restocking list as printStock prints its report. When no item is below
// its wanted quantity nothing is printed and err says so (status 0).
CommandAnswer printRestock(PrinterDevice& printer, const std::vector<std::string>& troubles);
