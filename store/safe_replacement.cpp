#include "store/safe_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"

namespace {

constexpr std::size_t writeChunk = 4096;
constexpr int linkHops = 40;
// What sets the fresh names apart from any a person would give a file.
constexpr std::string_view freshMarker = ".binwise-";
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::string_view secondNameSuffix = ".old";

}  // namespace

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// True when the link at path, whose status is link, may be followed by the
// kernel's rule for links in sticky directories (fs.protected_symlinks): one
// in a sticky directory that everyone may write only when it belongs to this
// user or to the directory's owner, since anyone may have put it there.
bool mayFollow(const std::string& path, const struct stat& link) {
  if (link.st_uid == geteuid()) return true;
  struct stat directory;
  if (fileSystem.stat(directoryOf(path).c_str(), &directory) != 0) return false;
  const bool everyonesSticky = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !everyonesSticky || directory.st_uid == link.st_uid;
}

}  // namespace

int followLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < linkHops; ++hop) {
    struct stat status;
    if (fileSystem.lstat(target.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(status.st_mode)) return 0;
    if (!mayFollow(target, status)) return EACCES;
    char buffer[PATH_MAX];
    ssize_t n = fileSystem.readlink(target.c_str(), buffer, sizeof buffer);
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= sizeof buffer) return ENAMETOOLONG;
    std::string next(buffer, static_cast<std::size_t>(n));
    if (next.empty()) return ENOENT;
    if (next[0] != '/' && target.find('/') != std::string::npos) next = directoryOf(target) + "/" + next;
    target = next;
  }
  return ELOOP;
}

namespace {

// A fresh name beside target ending in suffix, made by make() (which returns
// 0 or an errno value); names already taken are skipped.
template <typename Make>
int freshName(const std::string& target, std::string_view suffix, std::string& name, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target;
    name += freshMarker;
    name += std::to_string(getpid());
    name += '-';
    name += std::to_string(attempt);
    name += suffix;
    int error = make(name);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

}  // namespace

int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    std::size_t chunk = content.size() < writeChunk ? content.size() : writeChunk;
    ssize_t n = fileSystem.write(fd, content.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

namespace {

// Makes the directory's entries durable. Returns 0 or an errno value; a file
// system that cannot flush directories at all is not a failure.
int flushDirectory(const std::string& directory) {
  int fd = fileSystem.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int error = 0;
  if (fileSystem.fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = errno;
  fileSystem.close(fd);
  return error;
}

// What a replacement has made so far, for undoing it after a failure.
struct Replacement {
  std::string target;  // the file to replace (links followed)
  bool targetExisted = false;
  std::string temporary;  // the new file until it is renamed
  int fd = -1;
  std::string backup;  // a second name of the old file, while renaming
};

// Leaves the disk as before the replacement began and hands back error.
int undo(Replacement& work, int error) {
  if (work.fd >= 0) fileSystem.close(work.fd);
  if (!work.temporary.empty()) fileSystem.unlink(work.temporary.c_str());
  if (!work.backup.empty()) fileSystem.unlink(work.backup.c_str());
  return error;
}

// Gives the new file open at fd the owner, group and mode of model, the file
// it stands for: the owner and group where this user may give them away,
// otherwise the group alone where this user belongs to it, otherwise this
// user's own, as for any new file. A group that could not be kept gets no
// more of model's mode than others had, so that no one gains access to the
// contents through it. Returns 0 or an errno value.
int takeOwnerAndMode(int fd, const struct stat& model) {
  struct stat now;
  if (fileSystem.fstat(fd, &now) != 0) return errno;
  if (now.st_uid != model.st_uid || now.st_gid != model.st_gid) {
    if (fileSystem.fchown(fd, model.st_uid, model.st_gid) != 0 && now.st_gid != model.st_gid) {
      static_cast<void>(fileSystem.fchown(fd, static_cast<uid_t>(-1), model.st_gid));
    }
    if (fileSystem.fstat(fd, &now) != 0) return errno;
  }
  mode_t mode = model.st_mode & 07777;
  if (now.st_gid != model.st_gid) mode = (mode & ~(S_ISGID | S_IRWXG)) | (mode & S_IRWXG & ((mode & S_IRWXO) << 3));
  return fileSystem.fchmod(fd, mode) == 0 ? 0 : errno;
}

// Copies the file at from, whose status is old, to a new file named to,
// created private and then given old's owner, group and mode as
// takeOwnerAndMode gives them, and its time of last change, which tells the
// copy for the file before a newer one. Returns 0 or an errno value; a
// failed copy leaves no new file.
int copyFile(const std::string& from, const struct stat& old, const std::string& to) {
  int out = fileSystem.open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return errno;
  int in = fileSystem.open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  int error = in < 0 ? errno : takeOwnerAndMode(out, old);
  std::vector<char> buffer(writeChunk);
  while (error == 0) {
    ssize_t n = fileSystem.read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    if (n == 0) break;
    error = writeAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (in >= 0) fileSystem.close(in);
  // A file system that cannot set it costs the copy nothing but its time.
  const struct timespec times[2] = {{0, UTIME_OMIT}, old.st_mtim};
  if (error == 0) static_cast<void>(fileSystem.futimens(out, times));
  if (error == 0 && fileSystem.fsync(out) != 0) error = errno;
  if (fileSystem.close(out) != 0 && error == 0) error = errno;
  if (error != 0) fileSystem.unlink(to.c_str());
  return error;
}

// What a replacement does with a symbolic link at the path it is given:
// follows it to the file it leads to, replaces the link itself, or refuses
// it. A link found where following ended (one put there meanwhile) is refused.
enum class Links { follow, replace, refuse };

// The status of the entry named path (a link not followed) when it is a
// regular file.
bool regularFileStatus(const std::string& path, struct stat& status) {
  return fileSystem.lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Sets standsFor to the status of model when it is not empty and a file.
// The file made like it is written again and again, so its owner keeps the
// right to write it. Leaves standsFor as it was otherwise.
bool modelStatus(const std::string& model, struct stat& standsFor) {
  struct stat status;
  if (model.empty() || !regularFileStatus(model, status)) return false;
  standsFor = status;
  standsFor.st_mode |= S_IWUSR;
  return true;
}

// Replaces path with content; when suffix is not empty, keeps the old file
// under the target's name followed by suffix. The new file stands for model
// when it is not empty and a file, otherwise, with standsForOld, for the file
// it replaces.
BackupReplacement replace(const std::string& path, std::string_view content, std::string_view suffix, Links links,
                          const std::string& model = "", bool standsForOld = true) {
  BackupReplacement outcome;
  Replacement work;
  auto failed = [&](int error) {
    outcome.error = undo(work, error);
    return outcome;
  };
  work.target = path;
  if (links == Links::follow) {
    if (int error = followLinks(path, work.target)) {
      outcome.error = error;
      return outcome;
    }
  }
  const bool keepBackup = !suffix.empty();
  if (keepBackup) outcome.backup = backupPathOf(work.target, suffix);
  struct stat old {};
  int found = fileSystem.lstat(work.target.c_str(), &old);
  if (found != 0 && errno != ENOENT) return failed(errno);
  work.targetExisted = found == 0;
  // A link that is replaced gives the new file nothing of its own.
  const bool linkReplaced = work.targetExisted && S_ISLNK(old.st_mode);
  if (linkReplaced && links != Links::replace) return failed(EACCES);
  if (work.targetExisted && !linkReplaced) {
    if (S_ISDIR(old.st_mode)) return failed(EISDIR);
    // A device, pipe or socket of that name is not ours to replace.
    if (!S_ISREG(old.st_mode)) return failed(EACCES);
    // A file made read-only is meant to stay as it is, even for the
    // super-user, whom access() lets write anything.
    if (fileSystem.access(work.target.c_str(), W_OK) != 0) return failed(errno);
    if ((old.st_mode & 0222) == 0) return failed(EACCES);
  }

  // The file whose owner, group and mode the new one takes.
  struct stat standsFor = old;
  const bool hasModel = modelStatus(model, standsFor) || (standsForOld && work.targetExisted && !linkReplaced);
  // Private until it has them, so that no one can open it meanwhile and read
  // what is written into it; a file of a new name is made as any new file.
  const mode_t created = hasModel ? 0600 : 0666;
  int error = freshName(work.target, temporarySuffix, work.temporary, [&](const std::string& name) {
    work.fd = fileSystem.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
    return work.fd < 0 ? errno : 0;
  });
  if (error != 0) {
    work.temporary.clear();
    return failed(error);
  }
  if (hasModel) {
    if (int error = takeOwnerAndMode(work.fd, standsFor)) return failed(error);
  }
  if (int writeFailed = writeAll(work.fd, content)) return failed(writeFailed);
  // A failed flush may have lost the data already: never retried.
  if (fileSystem.fsync(work.fd) != 0) return failed(errno);
  int closed = fileSystem.close(work.fd);
  work.fd = -1;
  if (closed != 0) return failed(errno);

  if (work.targetExisted) {
    int linked = freshName(work.target, secondNameSuffix, work.backup, [&](const std::string& name) {
      return fileSystem.link(work.target.c_str(), name.c_str()) == 0 ? 0 : errno;
    });
    if (linked != 0 && keepBackup) {
      // Without hard links the backup is a copy.
      linked = freshName(work.target, secondNameSuffix, work.backup,
                         [&](const std::string& name) { return copyFile(work.target, old, name); });
      if (linked != 0) {
        work.backup.clear();
        outcome.backupFailed = true;
        return failed(linked);
      }
    }
    // Without hard links there is no way back after the rename; go on without.
    if (linked != 0) work.backup.clear();
  }
  if (fileSystem.rename(work.temporary.c_str(), work.target.c_str()) != 0) return failed(errno);
  work.temporary.clear();

  if (int flushFailed = flushDirectory(directoryOf(work.target))) {
    if (!work.backup.empty()) {
      // Put the old file back; should even that fail, its second name keeps it.
      fileSystem.rename(work.backup.c_str(), work.target.c_str());
      work.backup.clear();
    } else if (!work.targetExisted) {
      fileSystem.unlink(work.target.c_str());
    }
    return failed(flushFailed);
  }

  if (keepBackup && !work.backup.empty()) {
    if (fileSystem.rename(work.backup.c_str(), outcome.backup.c_str()) != 0) {
      // The backup holds the file before the last replacement or nothing
      // new: the old file goes back and the replacement fails. Should even
      // that fail, its second name keeps it.
      int renameFailed = errno;
      fileSystem.rename(work.backup.c_str(), work.target.c_str());
      work.backup.clear();
      outcome.backupFailed = true;
      return failed(renameFailed);
    }
    work.backup.clear();
  }
  return failed(0);
}

}  // namespace

int replaceFile(const std::string& path, std::string_view content) {
  return replace(path, content, {}, Links::follow).error;
}

int replaceEntry(const std::string& path, std::string_view content, const std::string& model) {
  return replace(path, content, {}, Links::replace, model).error;
}

BackupReplacement replaceFileKeepingBackup(const std::string& file, std::string_view content, std::string_view suffix,
                                           bool standsForOld) {
  return replace(file, content, suffix, Links::refuse, "", standsForOld);
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (fileSystem.renameNoReplace(from.c_str(), to.c_str()) != 0) {
    // A file system or kernel without the exclusive rename: a second name,
    // which is never made over another, then the first one removed.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (fileSystem.link(from.c_str(), to.c_str()) != 0) return errno;
    if (fileSystem.unlink(from.c_str()) != 0) {
      int error = errno;
      fileSystem.unlink(to.c_str());
      return error;
    }
  }
  if (int error = flushDirectory(directoryOf(to))) {
    // The entry goes back under its old name, which nothing took meanwhile.
    fileSystem.rename(to.c_str(), from.c_str());
    return error;
  }
  return 0;
}

int createFile(const std::string& path, std::string_view content, const std::string& model) {
  Replacement work;
  struct stat standsFor;
  const bool hasModel = modelStatus(model, standsFor);
  int error = freshName(path, temporarySuffix, work.temporary, [&](const std::string& name) {
    work.fd = fileSystem.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, hasModel ? 0600 : 0666);
    return work.fd < 0 ? errno : 0;
  });
  if (error != 0) {
    work.temporary.clear();
    return undo(work, error);
  }
  if (hasModel) {
    if (int error = takeOwnerAndMode(work.fd, standsFor)) return undo(work, error);
  }
  if (int writeFailed = writeAll(work.fd, content)) return undo(work, writeFailed);
  if (fileSystem.fsync(work.fd) != 0) return undo(work, errno);
  int closed = fileSystem.close(work.fd);
  work.fd = -1;
  if (closed != 0) return undo(work, errno);
  if (int moved = renameWithoutReplacing(work.temporary, path)) return undo(work, moved);
  work.temporary.clear();
  return 0;
}

bool fileHolds(const std::string& file, std::string_view content) {
  // The size first: a file of another size differs without being opened.
  struct stat status;
  if (!regularFileStatus(file, status) || static_cast<std::size_t>(status.st_size) != content.size()) return false;
  int fd = fileSystem.open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return false;
  // What is read must be content and then the end, whatever the name has
  // come to name since its size was looked at.
  if (fileSystem.fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    fileSystem.close(fd);
    return false;
  }
  std::string held(content.size() + 1, '\0');
  std::size_t got = 0;
  bool readFailed = false;
  while (got < held.size()) {
    ssize_t n = fileSystem.read(fd, held.data() + got, held.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  fileSystem.close(fd);
  return !readFailed && got == content.size() && std::string_view(held.data(), got) == content;
}

std::string backupPathOf(const std::string& file, std::string_view suffix) { return file + std::string(suffix); }

namespace {

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// True when name is base, the marker, digits, a dash, digits and suffix: a
// fresh name that a replacement of the file base makes.
bool isFreshNameOf(std::string_view name, std::string_view base, std::string_view suffix) {
  if (!name.starts_with(base) || !name.ends_with(suffix)) return false;
  name.remove_prefix(base.size());
  if (!name.starts_with(freshMarker) || name.size() < freshMarker.size() + suffix.size()) return false;
  std::string_view middle = name.substr(freshMarker.size(), name.size() - freshMarker.size() - suffix.size());
  std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return false;
  return allDigits(middle.substr(0, dash)) && allDigits(middle.substr(dash + 1));
}

}  // namespace

namespace {

// True when a was changed after b.
bool changedAfter(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// True when the regular files a and b, of the statuses given, hold the same
// bytes: the same file, or a copy.
bool sameContents(const std::string& a, const struct stat& aStatus, const std::string& b, const struct stat& bStatus) {
  if (aStatus.st_dev == bStatus.st_dev && aStatus.st_ino == bStatus.st_ino) return true;
  if (aStatus.st_size != bStatus.st_size) return false;
  int aFd = fileSystem.open(a.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
  int bFd = fileSystem.open(b.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
  bool same = aFd >= 0 && bFd >= 0;
  std::vector<char> aBytes(writeChunk), bBytes(writeChunk);
  while (same) {
    // Regular files give whole chunks until their end.
    ssize_t aRead = fileSystem.read(aFd, aBytes.data(), aBytes.size());
    ssize_t bRead = fileSystem.read(bFd, bBytes.data(), bBytes.size());
    if (aRead < 0 || aRead != bRead) {
      same = false;
    } else if (aRead == 0) {
      break;
    } else {
      same = std::equal(aBytes.begin(), aBytes.begin() + aRead, bBytes.begin());
    }
  }
  if (aFd >= 0) fileSystem.close(aFd);
  if (bFd >= 0) fileSystem.close(bFd);
  return same;
}

// Settles the second names of file (paths beside it) that killed
// replacements left: see removeLeftovers.
void settleSecondNames(const std::string& file, std::string_view backupSuffix, const std::vector<std::string>& names) {
  struct stat fileStatus;
  // Without the file, a second name may be the only copy of it.
  if (!regularFileStatus(file, fileStatus)) return;
  const bool keepsBackup = !backupSuffix.empty();
  const std::string backup = keepsBackup ? backupPathOf(file, backupSuffix) : "";
  struct stat backupStatus;
  const bool hasBackup = keepsBackup && regularFileStatus(backup, backupStatus);
  std::string previous;  // the file before file, for the backup
  struct stat previousStatus {};
  for (const std::string& name : names) {
    struct stat status;
    // Only files: nothing else of such a name is the program's own.
    if (!regularFileStatus(name, status)) continue;
    if (sameContents(name, status, file, fileStatus) ||
        (hasBackup && sameContents(name, status, backup, backupStatus))) {
      fileSystem.unlink(name.c_str());
      continue;
    }
    // Changed after the file, or before its backup: nothing of theirs.
    if (changedAfter(status, fileStatus) || (hasBackup && changedAfter(backupStatus, status))) continue;
    if (!keepsBackup) {
      // An earlier state of a file kept without a backup: what the
      // replacement that left it would have removed.
      fileSystem.unlink(name.c_str());
    } else if (previous.empty() || changedAfter(status, previousStatus)) {
      previous = name;
      previousStatus = status;
    }
  }
  if (previous.empty()) return;
  // What the killed replacement would have done next; the older ones stay.
  if (fileSystem.rename(previous.c_str(), backup.c_str()) == 0) {
    static_cast<void>(flushDirectory(directoryOf(backup)));
  }
}

}  // namespace

void removeLeftovers(const std::string& file, std::string_view backupSuffix) {
  const std::string directory = directoryOf(file);
  const std::size_t slash = file.rfind('/');
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);

  DIR* listing = fileSystem.opendir(directory.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> temporaries, secondNames;
  while (dirent* entry = fileSystem.readdir(listing)) {
    std::string_view name = entry->d_name;
    if (isFreshNameOf(name, base, temporarySuffix)) temporaries.push_back(directory + "/" + std::string(name));
    if (isFreshNameOf(name, base, secondNameSuffix)) secondNames.push_back(directory + "/" + std::string(name));
  }
  fileSystem.closedir(listing);
  for (const std::string& temporary : temporaries) {
    struct stat status;
    // Only files: nothing else of such a name is the program's own.
    if (regularFileStatus(temporary, status)) fileSystem.unlink(temporary.c_str());
  }
  settleSecondNames(file, backupSuffix, secondNames);
}
