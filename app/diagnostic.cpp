#include "app/diagnostic.h"

#include <cstring>

#include "store/data_file_lock.h"

std::string shownArgument(std::string_view argument) {
  std::string text;
  for (char c : argument) {
    unsigned char code = static_cast<unsigned char>(c);
    text += code < 32 || code == 127 ? '?' : c;
  }
  return text;
}

std::string diagnosticLine(std::string_view file, std::string_view message) {
  std::string line = "binwise: ";
  if (!file.empty()) line += shownArgument(file) + ": ";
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
