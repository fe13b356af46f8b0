#pragma once
// The data file RARE.001 in the current directory: loading at start and
// saving when the technician quits.

// Reads the data file into the table. Returns false, with nothing changed,
// when the file cannot be opened; throws RunFailure when it cannot be read.
bool loadDataFile();

// Fills the header record and replaces the data file with the table, keeping
// the old file whole until the new one is on disk. Throws RunFailure.
void saveDataFile();

// Writes the table in the data file's format to RARE.001.save beside the data
// file, for a run that is cut off; never touches RARE.001 and never throws.
void saveRescueFile();
