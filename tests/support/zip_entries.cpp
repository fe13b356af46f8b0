/*
 * Unpacks a zip file entry by entry into a map in memory, stopping at the first entry that cannot
 * be read in full.
 */
#include "tests/support/zip_entries.h"

#include <minizip/unzip.h>

std::map<std::string, std::string> zipEntries(const std::filesystem::path& path) {
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen(path.c_str());
  if (zip == nullptr) return entries;
  bool whole = true;
  for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      whole = false;
      break;
    }
    std::string content(info.uncompressed_size, '\0');
    const int read = unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size()));
    // Closing checks the entry's CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK || read != static_cast<int>(content.size())) {
      whole = false;
      break;
    }
    entries[name] = content;
  }
  unzClose(zip);
  // An entry that fails to open, read or close drops those already unpacked too, so the caller
  // gets the same empty map as for a file that did not open.
  if (!whole) entries.clear();
  return entries;
}
