#include "store/data_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "store/data_file_link.h"
#include "store/file_system.h"
#include "store/safe_replacement.h"

namespace {

struct LockedDirectory {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

// The directories this process holds locked, each once.
std::vector<LockedDirectory> lockedDirectories;

// The directories that the last lockDataFile could not lock.
std::vector<UnlockedDirectory> unlockedDirectories;

bool isLocked(const struct stat& status) {
  for (const LockedDirectory& locked : lockedDirectories) {
    if (locked.device == status.st_dev && locked.inode == status.st_ino) return true;
  }
  return false;
}

// Locks directory unless this process holds it already. A second lock of
// the same directory through another descriptor would refuse this process
// itself, so each directory is locked once. A directory that cannot be
// locked is told in unlockedDirectories.
LockOutcome lockDirectory(const std::string& directory) {
  auto unavailable = [&](int error) {
    bool told = false;
    for (const UnlockedDirectory& unlocked : unlockedDirectories) told = told || unlocked.directory == directory;
    if (!told) unlockedDirectories.push_back({directory, error});
    return LockOutcome::unavailable;
  };
  int fd = fileSystem.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return unavailable(errno);
  struct stat status;
  if (fileSystem.fstat(fd, &status) != 0) {
    int error = errno;
    fileSystem.close(fd);
    return unavailable(error);
  }
  if (isLocked(status)) {
    fileSystem.close(fd);
    return LockOutcome::held;
  }
  int locked;
  do {
    locked = fileSystem.flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    int error = errno;
    fileSystem.close(fd);
    return error == EWOULDBLOCK ? LockOutcome::inUse : unavailable(error);
  }
  lockedDirectories.push_back({fd, status.st_dev, status.st_ino});
  return LockOutcome::held;
}

}  // namespace

LockOutcome lockDataFile(const std::string& name) {
  unlockDataFile();
  unlockedDirectories.clear();
  // What the name is now is what the run's saves will follow.
  noteDataFileAtStart(name);
  std::string target;
  // A link that may not be followed leads nowhere a save could write.
  if (followDataFileName(name, target) != 0) target = name;
  LockOutcome outcomes[] = {lockDirectory("."), lockDirectory(directoryOf(target))};
  bool anyHeld = false;
  for (LockOutcome outcome : outcomes) {
    if (outcome == LockOutcome::inUse) {
      unlockDataFile();
      unlockedDirectories.clear();
      return LockOutcome::inUse;
    }
    anyHeld = anyHeld || outcome == LockOutcome::held;
  }
  return anyHeld ? LockOutcome::held : LockOutcome::unavailable;
}

std::vector<UnlockedDirectory> directoriesLeftUnlocked() { return unlockedDirectories; }

void unlockDataFile() {
  // Closing the only descriptor of each directory releases its lock.
  for (const LockedDirectory& locked : lockedDirectories) fileSystem.close(locked.fd);
  lockedDirectories.clear();
}

bool dataFileLockCovers(const std::string& path) {
  if (lockedDirectories.empty()) return false;
  struct stat status;
  if (fileSystem.stat(directoryOf(path).c_str(), &status) != 0) return false;
  return isLocked(status);
}
