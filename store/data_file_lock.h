#pragma once
// One run per data file. A run (or anything else that writes the data file)
// holds an exclusive lock on the directories its saves write in: the current
// directory, where the rescue file goes, and the directory the data file
// really lives in when a symbolic link leads elsewhere. The lock is taken on
// the directories themselves (flock), so it adds no file, holds across the
// save's rename, and goes away with a process that dies. Reading the data
// file needs no lock.

#include <string>
#include <vector>

enum class LockOutcome {
  held,         // this process holds the lock now
  inUse,        // another process holds it; nothing is held
  unavailable,  // the directories cannot be opened or the file system cannot
                // lock them; nothing is held
};

// Takes the lock for the data file named name in the current directory (the
// name may not exist yet); never waits. A lock already held is released first.
// Whatever the outcome, what name is now is noted as the run's start
// (store/data_file_link.h): a save follows only the link found here now.
LockOutcome lockDataFile(const std::string& name);

// A directory that the last lockDataFile could not lock, and why.
struct UnlockedDirectory {
  std::string directory;  // as it was opened: "." for the current directory
  int error = 0;          // the errno value of the open or the lock
};

// The directories that the last lockDataFile could not lock (it held none of
// them, or only some), until the next lockDataFile: a run there is not kept
// from another on the same data file. Empty when it locked them all, or
// another run holds them.
std::vector<UnlockedDirectory> directoriesLeftUnlocked();

// Releases what lockDataFile took; harmless when nothing is held.
void unlockDataFile();

// True while this process holds the lock on the directory that holds the
// entry named path (a symbolic link there is not followed), so that no other
// run can be saving there.
bool dataFileLockCovers(const std::string& path);
