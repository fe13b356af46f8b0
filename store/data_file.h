#pragma once
// The data file RARE.001 in the current directory: loading at start and
// saving when the technician quits.

#include <string>

// Reads the data file into the table, which holds a fresh start's zeros.
// Returns false, with nothing changed, when there is no data file (no such
// name, or a symbolic link to nothing); throws RunFailure when one exists but
// cannot be opened or read as a file, the table then all zero again.
bool loadDataFile();

// Fills the header record and replaces the data file with the table, keeping
// the old file whole until the new one is on disk, and then as the backup;
// the header record and the backup are left as they were when that fails.
// A data file that holds the table's bytes already is not written, and its
// backup is left as it is. While the run holds the data file's lock, first
// removes what killed saves left behind. Returns normally once the data file
// holds the table: true when it was written, false when it held it already.
// Throws RunFailure, naming the backup when keeping it failed.
bool saveDataFile();

// Writes the table in the data file's format to the rescue file beside the
// data file, for a run that is cut off or cannot save, with the data file's
// owner, group and mode where it exists; never touches the data file and
// never throws. Returns true when the rescue file was written.
bool saveRescueFile();

// The data file's name: the one found at start, else RARE.001 in any letter
// case as the current directory holds it now, else RARE.001.
std::string dataFileName();

// The rescue file's name: the data file's name followed by ".save".
std::string rescueFileName();

// The backup's name: the name of the file that the data file's name leads
// to (symbolic links followed) followed by ".bak". It holds the file as it
// was before the last save.
std::string backupFileName();

// True when the rescue file is there, holding the work of a run that could
// not save it to the data file.
bool rescueFileExists();
