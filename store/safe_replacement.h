#pragma once
// The safe replacement of a file: the new contents go to a fresh file beside
// it, which is written, flushed and renamed over it, and the directory is
// flushed; on any failure the disk is left as it was. The old file stays whole
// until the new one is complete, even when the program is killed meanwhile.

#include <string>
#include <string_view>

// Replaces the file at path (symbolic links followed, so that the link
// stays) with content, creating it when it does not exist. Refuses a
// directory, a device, pipe or socket, and a file marked read-only. Returns
// 0 or the errno value of the step that failed.
int replaceFile(const std::string& path, std::string_view content);
