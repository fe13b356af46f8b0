#pragma once
// The program's lines on standard error: "binwise: ", the file a line
// concerns where there is one, and what happened.

#include <string>
#include <string_view>
#include <vector>

// "binwise: <file>: <message>", or "binwise: <message>" when file is empty,
// without a line end; the file as shownText shows it.
std::string diagnosticLine(std::string_view file, std::string_view message);

// One line for each directory that the last lockDataFile could not lock:
// the directory, why, and that another run may then use the same data file.
std::vector<std::string> unlockedDirectoryNotices();
