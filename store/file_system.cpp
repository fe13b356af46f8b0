/*
 * Fills a table of function pointers with the system's own calls and keeps one such table,
 * fileSystem, for the whole program. Callers go through its pointers, so replacing one changes
 * that step everywhere. The two message functions turn the errno of a failed call into screen
 * text.
 */
#include "store/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

FileSystem realFileSystem() {
  FileSystem calls{};
  // ::open is variadic, so its address does not fit the three-argument pointer.
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  calls.read = ::read;
  calls.write = ::write;
  calls.pread = ::pread;
  calls.fsync = ::fsync;
  calls.fdatasync = ::fdatasync;
  calls.close = ::close;
  calls.fstat = ::fstat;
  calls.stat = ::stat;
  calls.lstat = ::lstat;
  calls.readlink = ::readlink;
  calls.access = ::access;
  calls.fchmod = ::fchmod;
  calls.fchown = ::fchown;
  calls.futimens = ::futimens;
  calls.link = ::link;
  calls.rename = ::rename;
  calls.renameNoReplace = [](const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  };
  calls.unlink = ::unlink;
  calls.opendir = ::opendir;
  calls.readdir = ::readdir;
  calls.closedir = ::closedir;
  calls.flock = ::flock;
  return calls;
}

FileSystem fileSystem = realFileSystem();

const char* fileErrorMessage(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EACCES:
    case EISDIR:
    case ETXTBSY:
      return "Path/File access error";
    case EROFS:
    case EPERM:
      return "Permission denied";
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return "Path not found";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case ENOMEDIUM:
      return "Disk not ready";
    default:
      return "Device I/O error";
  }
}

const char* readErrorMessage(int error) {
  // Caught first, since fileErrorMessage would give EIO its default, "Device I/O error".
  if (error == EIO) return "Disk-media error";
  // EACCES only picks the text here: ENXIO yields "Path/File access error".
  if (error == ENXIO) return fileErrorMessage(EACCES);
  return fileErrorMessage(error);
}
