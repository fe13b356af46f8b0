#pragma once
// The data file RARE.001 in the current directory: loading at start and
// saving when the technician quits.

#include <optional>
#include <string>

// Reads the data file into the table, which holds a fresh start's zeros.
// A symbolic link there is followed as store/data_file_link.h says. Returns
// false, with nothing changed, when there is no data file (no such name, or
// a symbolic link to nothing); throws RunFailure when one exists but cannot
// be opened or read as a file, or is a link that may not be followed, the
// table then all zero again.
bool loadDataFile();

// Fills the header record and replaces the data file with the table, keeping
// the old file whole until the new one is on disk, and then as the backup;
// the header record and the backup are left as they were when that fails.
// A symbolic link at the data file's name is followed only as
// store/data_file_link.h says, otherwise the save fails and writes nothing.
// A data file that holds the table's bytes already is not written, and its
// backup is left as it is. While the run holds the data file's lock, first
// removes what killed saves left behind. Returns normally once the data file
// holds the table: true when it was written, false when it held it already.
// Throws RunFailure, naming the backup when keeping it failed.
bool saveDataFile();

// Reads the file at path, in the data file's format, into the table as
// loadDataFile reads the data file (the values and previousCount alike); a
// symbolic link at path is no file to read. Throws RunFailure naming path
// when it is missing or cannot be read, the table then all zero again.
void loadTableFrom(const std::string& path);

// A file in the data file's format as a load reads it: the bytes that a
// save of its table writes, and how many items it holds.
struct StoredTable {
  std::string bytes;
  int items = 0;
};

// Reads the file at path as loadDataFile reads the data file, into a table
// of its own: the program's stays as it is. Nothing when there is no such
// file; with followLink false, a symbolic link at path is no file to read,
// with followLink true, one is followed as the data file's name is. Throws
// RunFailure naming path when it cannot be read.
std::optional<StoredTable> readStoredTable(const std::string& path, bool followLink);

// The bytes that saveDataFile writes for the table as it stands now. Each
// write keeps the record lines it wrote, so that the next one encodes only
// the records that changed meanwhile.
std::string dataFileContent();

// The data file's name: the one found at start, else RARE.001 in any letter
// case as the current directory holds it now, else RARE.001.
std::string dataFileName();

// The rescue file's name: the data file's name followed by ".save"
// (store/rescue_file.h).
std::string rescueFileName();

// The backup's name: the name of the file that the data file's name leads
// to (a symbolic link followed as a save follows it) followed by ".bak". It
// holds the file as it was before the last save.
std::string backupFileName();

// For tests, fuzzing and benchmarks only.

// Forgets the record lines that writing the table keeps, so that the next
// write encodes every record afresh, as the first write of a run does.
void forgetWrittenLines();
