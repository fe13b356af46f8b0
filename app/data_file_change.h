#pragma once
// What the commands that replace the data file from a sheet (--import,
// --count, --receive) share: the lock, the data file loaded, what refuses
// them before they read their sheet, the sheet read and its problems told,
// and the changes recorded in the history once they are saved.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_answer.h"
#include "store/change.h"

// Runs change as runCommand runs a command, with the data file's lock held
// (taken before the data file is read, as a run takes it, so that no run can
// start on it until the change is written) and the data file loaded. Refused
// with status 1, nothing changed and change not run: while another run or
// command holds the lock, while an interrupted run's work waits in the
// rescue file (the refusal says to start binwise, then to do what the
// command, named by its verb such as "import", does), and when there is no
// data file yet (the first run records the technician) or it fails to load.
// A directory that cannot be locked is told first in err.
CommandAnswer changeDataFile(std::string_view command, const std::function<CommandAnswer()>& change);

// Reads the sheet named file whole into text, as readCsvFile reads it; the
// answer that refuses it when that fails ("binwise: parts.csv: No such file
// or directory"), the file named even when its name is empty.
std::optional<CommandAnswer> readSheet(const std::string& file, std::string& text);

// The answer that refuses a sheet for its problems: status 1, each problem a
// line of err.
CommandAnswer refusedSheet(const std::vector<std::string>& problems);

// Records changes, which the data file holds now, in the history with the
// mark that says so. Returns "" or, when the history cannot be written, the
// line for err that says so and what is missing from it, named by what ("the
// import"): the changes stand all the same.
std::string recordInHistory(const std::vector<Change>& changes, std::string_view what);
