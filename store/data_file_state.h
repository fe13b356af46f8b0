#pragma once
// What the run keeps about its data file beside the inventory: the name it
// was found under and the rescue file the run wrote. One instance, for the
// whole run; only the data file's operations (store/data_file.h) use it.

#include <cstdint>
#include <optional>
#include <string>

// Where a file is on its disk, to know it again under its name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

struct DataFileState {
  // The name the data file was found under at start (RARE.001 in any letter
  // case), so that quitting writes back to that same file; empty until a
  // load has looked.
  std::string name;
  // The rescue file this run wrote, if any; a later save that succeeds
  // removes it, since the data file then holds its work and more.
  std::optional<FileIdentity> rescueFileWritten;
};

// The run's one instance; resetProgramState() puts it back as a fresh start has it.
extern DataFileState dataFileState;
