#pragma once
// A full table of 701 items in mixed order, the data file it makes, and a
// private working directory, shared by the benchmarks.

#include <string>

// Fills the program's table with 701 items of varied fields, part numbers in
// a shuffled order with a few equal ones.
void fillFullTable();

// The data file's bytes for the table as it stands.
std::string dataFileBytesOfTable();

// Creates a fresh directory under parent (empty: the system's temporary
// folder) and returns its path; the caller removes it.
std::string makeScratchDirectory(const char* purpose, const std::string& parent = "");

// Removes the files of a scratch directory and the directory itself.
void removeScratchDirectory(const std::string& directory);
