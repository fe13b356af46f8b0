#pragma once
// The rescue file RARE.001.save beside the data file: the run's whole table
// in the data file's format, brought up to date after every change, so that
// the work of a run survives whatever ends it, and offered back at the next
// start. A run never replaces a file that it did not write or take up: it
// makes RARE.001.save anew only while it holds the data file's lock and
// nothing else has that name, and otherwise keeps its work in a file of its
// own, named as a kept-aside one is. Kept-aside names say when they were
// made (RARE.001.2026-12-25-1041.save, then RARE.001.2026-12-25-1041-2.save)
// and never match what a save removes as leftovers of killed saves.

#include <ctime>
#include <string>

// What bringing the run's file up to date did.
struct RescueUpdate {
  int error = 0;     // 0, or the errno value of the step that failed
  std::string name;  // the file written, or the one that could not be
};

// Writes the table, the bytes that a save would write, to the file that
// keeps this run's work, through the safe replacement: on the disk, data and
// name, when it returns without error; otherwise that file is left whole as
// it was. The file takes the data file's owner, group and mode where there
// is a data file, and is private until it has them.
RescueUpdate updateRescueFile();

// For a save that failed: brings the run's file up to date if its last
// update failed, and names it when it holds the table as it stands; "" when
// it does not, or when the run has changed nothing.
std::string rescueFileForFailedSave();

// Once the quit has saved the table: removes the run's file, by its own name
// and only while that name still holds the file the run wrote.
void removeRescueFileOfThisRun();

// The file that holds the work of this run, for the end of a run that did
// not save it; "" when there is none.
std::string rescueFileOfThisRun();

// Where the start kept aside an earlier run's work; "" when it did not.
std::string rescueFileKeptAside();

// True when something has the rescue file's name: work that the next start
// offers back.
bool rescueFileWaits();

// What the start finds under the rescue file's name, and about the data
// file beside it.
enum class RescueFound {
  none,            // nothing of that name
  sameAsDataFile,  // its table is the data file's: its work was saved after all
  differs,         // its table is not the data file's, or there is no data file
  unreadable,      // it cannot be read as a data file
};

struct RescueLook {
  RescueFound found = RescueFound::none;
  std::string problem;  // why it cannot be read, when it cannot
  int items = 0;
  std::time_t changed = 0;      // when it was last written
  bool dataFileExists = false;  // false: there is no data file yet
  std::string dataFileProblem;  // why the data file cannot be read, when it cannot
  int dataFileItems = 0;
  std::time_t dataFileSaved = 0;
};

// Reads the rescue file and the data file, changing nothing.
RescueLook lookAtRescueFile();

// Removes the rescue file, whose work the data file holds. Returns false
// when it stays.
bool removeRescueFile();

// Renames the rescue file to a kept-aside name of the current time, never
// over another file, and names it in keptAs. Returns 0 or an errno value.
int keepRescueFileAside(std::string& keptAs);

// Loads the rescue file into the table in place of the data file, whose
// name it fixes as a load does, and makes it the file that keeps this run's
// work. Throws RunFailure when it cannot be read.
void takeUpRescueFile();
