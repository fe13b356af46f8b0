#pragma once
// The safe replacement of a file: the new contents go to a fresh file beside
// it, which is written, flushed and renamed over it, and the directory is
// flushed; on any failure the disk is left as it was. The old file stays whole
// until the new one is complete, even when the program is killed meanwhile.
//
// The fresh names are the file's own name followed by ".binwise-<pid>-<n>.tmp"
// (the new contents) and ".binwise-<pid>-<n>.old" (a second name of the old
// file while it is renamed over): names no person gives a file, so that what a
// killed replacement leaves behind is known by its name alone. A replacement that keeps a backup renames the second
// name to the backup's once the new file is in place.
//
// A new file that stands for another (the file it replaces, or the one it
// is made like) is created private, mode 0600, and only then given that
// file's owner and group where this user may give them away, otherwise its
// group alone where this user belongs to that group, and then its mode; a
// group that could not be kept gets no more of the mode than others had. No
// one can open it meanwhile and read what is written into it. A file of a
// new name is made as any new file is, by the umask.

#include <string>
#include <string_view>

// Replaces the file at path (symbolic links followed as followLinks follows
// them, so that the link stays) with content, creating it when it does not
// exist. Refuses a directory, a device, pipe or socket, and a file marked
// read-only. Returns 0 or the errno value of the step that failed.
int replaceFile(const std::string& path, std::string_view content);

// Replaces the entry named path itself with content, as replaceFile does a
// file: a symbolic link there is replaced by the new file, never followed.
// The new file stands for the file named model (a link there is none) where
// that is a file, taking its owner, group and mode, with write permission for
// its owner: for a file beside model that holds what model does, such as the
// rescue file beside the data file. Otherwise it stands for the file it
// replaces, if any.
int replaceEntry(const std::string& path, std::string_view content, const std::string& model);

// Writes content to a new file named path, which must not exist yet: the
// file is written and flushed under a fresh name, then given its name
// without replacing anything, and the directory is flushed. The new file
// stands for model as replaceEntry's does; without a model file it is made
// as any new file. Returns 0, EEXIST when path is taken (nothing left
// behind), or the errno value of the step that failed.
int createFile(const std::string& path, std::string_view content, const std::string& model);

// Gives the entry named from (a link is not followed) the name to beside it,
// which must not exist yet, and flushes the directory. Returns 0, EEXIST
// when to is taken (nothing changed), or the errno value of the step that
// failed, from still naming the entry.
int renameWithoutReplacing(const std::string& from, const std::string& to);

// What a replacement that keeps a backup did.
struct BackupReplacement {
  int error = 0;              // 0, or the errno value of the step that failed
  std::string backup;         // the backup's path
  bool backupFailed = false;  // the step that failed was keeping the backup
};

// Replaces the file named file as replaceFile does, but a symbolic link
// there is refused (EACCES): the caller follows the links it means to follow.
// Keeps the file it replaces as the backup, file's name followed by suffix,
// which is replaced in turn (a link there too, never followed). Where the
// file system has no hard links, the backup is a copy. When the backup
// cannot be kept, the old file is put back and the replacement fails; a
// failed replacement leaves the backup as it was. With no file to replace,
// the backup is left as it is. With standsForOld false, the new file is
// made as a file of a new name is, whatever it replaces: for a file that may
// not be the one it stands for.
BackupReplacement replaceFileKeepingBackup(const std::string& file, std::string_view content, std::string_view suffix,
                                           bool standsForOld = true);

// True when the entry named file (a symbolic link is none) is a regular file
// holding exactly content. Reads no more of it than content's size and one
// byte; a file that cannot be read does not hold it.
bool fileHolds(const std::string& file, std::string_view content);

// The path of the backup that replaceFileKeepingBackup keeps for file.
std::string backupPathOf(const std::string& file, std::string_view suffix);

// Clears what replacements of the entry named file (a symbolic link there is
// not followed: the leftovers of the file it leads to are that file's) left
// behind when they were killed: only regular files beside it named by the
// pattern above. New contents go. A second name goes when it is the file or
// the backup (the same file, or a copy of it). While the file exists, one
// changed after the backup and not after the file is the file before it,
// which a replacement killed between its two renames leaves: the newest such
// one becomes the backup (file's name followed by backupSuffix), as that
// replacement would have made it, and for a file kept without a backup
// (backupSuffix empty) every such one goes. Any other second name stays: it
// may be the only copy of something. Call only while no other process can be
// replacing file.
void removeLeftovers(const std::string& file, std::string_view backupSuffix);

// Follows symbolic links from path to the file they finally name (which need
// not exist yet) and sets target to it. Returns 0 or an errno value. A link
// in a sticky directory that everyone may write is followed only when it
// belongs to this user or to the directory's owner, as the kernel has it
// where fs.protected_symlinks is set, and otherwise refused (EACCES) also
// where it is not: anyone may have put it there.
int followLinks(const std::string& path, std::string& target);

// The directory that names path: "." for a bare name.
std::string directoryOf(const std::string& path);

// Writes all of content to the file open at fd, in pieces as the system
// takes them. Returns 0 or the errno value of the write that failed.
int writeAll(int fd, std::string_view content);
