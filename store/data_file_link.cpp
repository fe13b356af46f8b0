/*
 * Keeps in dataFileState.atStart where the data file's name led when first noted, and holds later
 * loads and saves to it. followDataFileName makes that record itself if there is none yet, then
 * follows a link afresh and compares both the path and the device and inode reached. After each
 * save noteDataFileWritten has to renew the identity, or the record goes stale.
 */
#include "store/data_file_link.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "store/data_file_state.h"
#include "store/file_system.h"
#include "store/safe_replacement.h"

namespace {

// The entry named path itself, a link not followed.
std::optional<FileIdentity> entryIdentity(const std::string& path) {
  struct stat status;
  if (fileSystem.lstat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// The directory that path would be made in.
std::optional<FileIdentity> directoryIdentity(const std::string& path) {
  struct stat status;
  if (fileSystem.stat(directoryOf(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

bool sameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
  // An absent entry matches only another absent one, so a file that has vanished since differs
  // from the one recorded.
  if (!a || !b) return !a && !b;
  return a->device == b->device && a->inode == b->inode;
}

bool isLink(const std::string& name, int& error) {
  struct stat status;
  error = 0;
  if (fileSystem.lstat(name.c_str(), &status) == 0) return S_ISLNK(status.st_mode);
  // A missing name is no error: followDataFileName then returns 0 with the name itself as target,
  // so a first save can create it.
  if (errno != ENOENT) error = errno;
  return false;
}

}  // namespace

void noteDataFileAtStart(const std::string& name) {
  DataFileAtStart seen;
  seen.name = name;
  seen.target = name;
  int error = 0;
  seen.link = isLink(name, error);
  if (seen.link) seen.linkError = followLinks(name, seen.target);
  if (seen.linkError == 0) {
    seen.file = entryIdentity(seen.target);
    if (seen.link) seen.directory = directoryIdentity(seen.target);
  }
  dataFileState.atStart = seen;
}

int followDataFileName(const std::string& name, std::string& target) {
  target = name;
  if (!dataFileState.atStart) noteDataFileAtStart(name);
  int error = 0;
  if (!isLink(name, error)) return error;
  const DataFileAtStart& seen = *dataFileState.atStart;
  if (seen.name != name || !seen.link) return EACCES;
  if (seen.linkError != 0) return seen.linkError;
  std::string now;
  if (int followed = followLinks(name, now)) return followed;
  if (now != seen.target) return EACCES;
  // Where the link led to no file at the start, one made there since is accepted if its directory
  // is the same.
  const bool same =
      seen.file ? sameFile(entryIdentity(now), seen.file) : sameFile(directoryIdentity(now), seen.directory);
  if (!same) return EACCES;
  target = now;
  return 0;
}

bool isDataFileOfTheStart(const std::string& file) {
  const std::optional<DataFileAtStart>& seen = dataFileState.atStart;
  return seen && seen->target == file && seen->file && sameFile(entryIdentity(file), seen->file);
}

void noteDataFileWritten(const std::string& file) {
  // A replacement has an inode of its own: unrecorded, it would make the next save through a link
  // fail with EACCES.
  if (dataFileState.atStart && dataFileState.atStart->target == file) {
    dataFileState.atStart->file = entryIdentity(file);
  }
}
