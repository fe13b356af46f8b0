#pragma once
// What the run keeps about its data file beside the inventory: the name it
// was found under, what that name was at the start, the file that keeps the
// run's work and what its history still lacks. One instance, for the whole
// run; only the data file's operations (store/data_file.h,
// store/data_file_link.h, store/rescue_file.h, store/history.h) use it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a file is on its disk, to know it again under its name.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// A file held open for reading, so that its place on the disk is given to
// no other file while the run knows it by that place; closed when it goes.
struct HeldFile {
  int fd = -1;

  HeldFile() = default;
  explicit HeldFile(int held) : fd(held) {}
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  ~HeldFile();
};

// What the data file's name was when the run started (store/data_file_link.h).
struct DataFileAtStart {
  std::string name;
  bool link = false;  // false: a file, something else, or nothing
  int linkError = 0;  // why the link could not be followed then, if it could not
  // Where the name led (itself, or where its link led), and the file there,
  // none when there was none yet; for a link, the directory that holds it.
  std::string target;
  std::optional<FileIdentity> file;
  std::optional<FileIdentity> directory;
};

struct DataFileState {
  // The name the data file was found under at start (RARE.001 in any letter
  // case), so that quitting writes back to that same file; empty until a
  // load has looked.
  std::string name;
  // What a name of the data file was at the start; nothing before the first look.
  std::optional<DataFileAtStart> atStart;
  // The file that keeps this run's work: its name, and the file itself as
  // the run last wrote it or took it up; none before the run's first change
  // and once the quit has saved the work to the data file.
  std::string rescueName;
  std::optional<FileIdentity> rescueFile;
  HeldFile rescueHeld;
  // The last update of that file failed: the table has changes it lacks.
  bool rescueBehind = false;
  // Where the start kept aside an earlier run's work, if it did.
  std::string keptAside;
  // The lines of the run's changes that the history does not hold yet.
  std::vector<std::string> historyWaiting;
  // The lines open in the history are this run's (written by it, or taken up).
  bool historyOwnsOpenLines = false;
  // Why the last write of the history failed; empty after one that did not.
  std::string historyProblem;
};

// The run's one instance; resetProgramState() puts it back as a fresh start has it.
extern DataFileState dataFileState;
