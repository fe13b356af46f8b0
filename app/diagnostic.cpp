/*
 * Builds the text of single lines for standard error and leaves the line end and the writing to
 * the caller. Only the file name passes through shownText here; the message is added as it is
 * given.
 */
#include "app/diagnostic.h"

#include <cstring>

#include "store/data_file_lock.h"
#include "terminal/shown_text.h"

std::string diagnosticLine(std::string_view file, std::string_view message) {
  std::string line = "binwise: ";
  if (!file.empty()) line += shownText(file) + ": ";
  line += message;
  return line;
}

std::vector<std::string> unlockedDirectoryNotices() {
  std::vector<std::string> notices;
  for (const UnlockedDirectory& unlocked : directoriesLeftUnlocked()) {
    notices.push_back(diagnosticLine(unlocked.directory, std::string(std::strerror(unlocked.error)) +
                                                             "; the data file is not locked, so another run of "
                                                             "binwise may use it at the same time"));
  }
  return notices;
}
