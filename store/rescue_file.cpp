#include "store/rescue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "store/data_file.h"
#include "store/data_file_link.h"
#include "store/data_file_lock.h"
#include "store/data_file_state.h"
#include "store/file_system.h"
#include "store/local_time.h"
#include "store/safe_replacement.h"
#include "terminal/run_ending.h"

namespace {

// Enough tries for every file one minute can name.
constexpr int keptAsideAttempts = 100;

// The kept-aside name of time for the given try: the data file's name, the
// local date and time to the minute, a dash and the try from the second one
// on, and ".save".
std::string keptAsideName(std::time_t time, int attempt) {
  // Appended piece by piece: GCC 12 takes "-" + a string for an overlapping copy.
  std::string name = dataFileName();
  name += '.';
  name += localTimeText(time, "%Y-%m-%d-%H%M");
  if (attempt > 1) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += ".save";
  return name;
}

// The file whose owner, group and mode the run's file takes: the data file,
// where its name leads as a save follows it, when it is the one the run
// started with; none where there is no data file, or its name is a link that
// a save may not follow or a file put there meanwhile, nothing of the run's.
std::string dataFileModel() {
  std::string file;
  return followDataFileName(dataFileName(), file) == 0 && isDataFileOfTheStart(file) ? file : "";
}

// True while the run's file is still under its name as the run wrote it.
bool stillOurs() {
  if (!dataFileState.rescueFile) return false;
  struct stat status;
  if (fileSystem.lstat(dataFileState.rescueName.c_str(), &status) != 0) return false;
  return S_ISREG(status.st_mode) && status.st_dev == dataFileState.rescueFile->device &&
         status.st_ino == dataFileState.rescueFile->inode;
}

// Makes the file under name the one that keeps this run's work, held open
// so that no file put in its place after its removal can look like it.
void ownFile(const std::string& name) {
  dataFileState.rescueName = name;
  dataFileState.rescueFile.reset();
  // The real calls: holding is no step of the update that a test could fail.
  HeldFile held(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status;
  if (held.fd >= 0 && ::fstat(held.fd, &status) == 0) {
    dataFileState.rescueFile = FileIdentity{status.st_dev, status.st_ino};
  }
  dataFileState.rescueHeld = std::move(held);
}

// Creates a file of this run's own holding content, under the first
// kept-aside name of now that is free, and names it in name.
int createOwnFile(const std::string& content, std::string& name) {
  const std::time_t now = std::time(nullptr);
  const std::string model = dataFileModel();
  for (int attempt = 1; attempt <= keptAsideAttempts; ++attempt) {
    name = keptAsideName(now, attempt);
    int error = createFile(name, content, model);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

}  // namespace

RescueUpdate updateRescueFile() {
  const std::string content = dataFileContent();
  RescueUpdate update;
  if (stillOurs()) {
    update.name = dataFileState.rescueName;
    update.error = replaceEntry(update.name, content, dataFileModel());
  } else {
    update.name = rescueFileName();
    // Without the lock another run may be about to write that name.
    update.error = dataFileLockCovers(update.name) ? createFile(update.name, content, dataFileModel()) : EEXIST;
    if (update.error == EEXIST) update.error = createOwnFile(content, update.name);
  }
  dataFileState.rescueBehind = update.error != 0;
  if (update.error == 0) ownFile(update.name);
  return update;
}

std::string rescueFileForFailedSave() {
  if (dataFileState.rescueBehind) updateRescueFile();
  if (dataFileState.rescueBehind || !stillOurs()) return "";
  return dataFileState.rescueName;
}

void removeRescueFileOfThisRun() {
  if (stillOurs()) fileSystem.unlink(dataFileState.rescueName.c_str());
  dataFileState.rescueFile.reset();
  dataFileState.rescueHeld = HeldFile();
  dataFileState.rescueBehind = false;
}

std::string rescueFileOfThisRun() { return stillOurs() ? dataFileState.rescueName : ""; }

std::string rescueFileKeptAside() { return dataFileState.keptAside; }

bool rescueFileWaits() {
  struct stat status;
  return fileSystem.lstat(rescueFileName().c_str(), &status) == 0;
}

RescueLook lookAtRescueFile() {
  RescueLook look;
  const std::string rescue = rescueFileName();
  struct stat status;
  if (fileSystem.lstat(rescue.c_str(), &status) != 0) {
    if (errno == ENOENT) return look;
    look.found = RescueFound::unreadable;
    look.problem = fileErrorMessage(errno);
    return look;
  }
  look.changed = status.st_mtime;
  look.found = RescueFound::unreadable;
  if (!S_ISREG(status.st_mode)) {
    look.problem = "it is not a file";
    return look;
  }
  std::optional<StoredTable> work;
  try {
    work = readStoredTable(rescue, false);
  } catch (const RunFailure& failure) {
    look.problem = failure.message;
    return look;
  }
  if (!work) {
    look.found = RescueFound::none;  // gone meanwhile
    return look;
  }
  look.found = RescueFound::differs;
  look.items = work->items;

  const std::string dataFile = dataFileName();
  try {
    std::optional<StoredTable> saved = readStoredTable(dataFile, true);
    if (!saved) return look;
    look.dataFileExists = true;
    look.dataFileItems = saved->items;
    std::string file;
    if (followDataFileName(dataFile, file) == 0 && fileSystem.lstat(file.c_str(), &status) == 0) {
      look.dataFileSaved = status.st_mtime;
    }
    if (saved->bytes == work->bytes) look.found = RescueFound::sameAsDataFile;
  } catch (const RunFailure& failure) {
    look.dataFileExists = true;
    look.dataFileProblem = failure.message;
  }
  return look;
}

bool removeRescueFile() { return fileSystem.unlink(rescueFileName().c_str()) == 0; }

int keepRescueFileAside(std::string& keptAs) {
  const std::time_t now = std::time(nullptr);
  for (int attempt = 1; attempt <= keptAsideAttempts; ++attempt) {
    keptAs = keptAsideName(now, attempt);
    int error = renameWithoutReplacing(rescueFileName(), keptAs);
    if (error == EEXIST) continue;
    if (error == 0) dataFileState.keptAside = keptAs;
    return error;
  }
  return EEXIST;
}

void takeUpRescueFile() {
  const std::string rescue = rescueFileName();
  dataFileState.name = dataFileName();
  loadTableFrom(rescue);
  ownFile(rescue);
  dataFileState.rescueBehind = false;
}
