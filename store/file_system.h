#pragma once
// The system calls that loading and saving the data file, and writing the
// files beside it, go through. They default to the real ones; a test
// replaces any of them to make a step fail.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

struct FileSystem {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*access)(const char* path, int mode);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*link)(const char* from, const char* to);
  int (*rename)(const char* from, const char* to);
  // rename() that fails with EEXIST instead of replacing what to names.
  int (*renameNoReplace)(const char* from, const char* to);
  int (*unlink)(const char* path);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* directory);
  int (*closedir)(DIR* directory);
  int (*flock)(int fd, int operation);
};

// The calls of the operating system itself.
FileSystem realFileSystem();

// The calls in use; starts as realFileSystem().
extern FileSystem fileSystem;

// The run's failure message for a file operation that failed with error.
const char* fileErrorMessage(int error);

// The message for a data file that could not be opened or read with error:
// as fileErrorMessage, but a medium that cannot be read is "Disk-media
// error", and a name that leads to no file to read (a socket, a device
// without its driver) an access error.
const char* readErrorMessage(int error);
