#pragma once
// A full table of 701 items in mixed order, the data file it makes, and a
// private working directory, shared by the benchmarks.

#include <string>

// Fills the program's table with 701 items of varied fields, part numbers in
// a shuffled order with a few equal ones.
void fillFullTable();

// Saves the table as it stands to RARE.001 in directory, by the program's own
// save, and returns the file's bytes.
std::string saveTableIn(const std::string& directory);

// Creates a fresh directory under parent (empty: the system's temporary
// folder) and returns its path; the caller removes it.
std::string makeScratchDirectory(const char* purpose, const std::string& parent = "");

// Removes the files of a scratch directory and the directory itself.
void removeScratchDirectory(const std::string& directory);
