/*
 * Settles the format from the file's name before anything is loaded, so a name with another ending
 * is refused without touching the disk. After that the data file is loaded, and the content is
 * built whole in memory before it is returned as data or handed to replaceFile. The content and
 * the item count come from the loaded table, so loadDataFile has to come first.
 */
#include "app/export_command.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "reports/inventory_export.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "store/safe_replacement.h"
#include "terminal/shown_text.h"

namespace {

enum class SheetFormat { csv, xlsx, unknown };

// Ends with suffix, without regard to the case of ASCII letters.
bool endsWith(std::string_view name, std::string_view suffix) {
  // Without this, the subtraction below would wrap round for a name shorter than the suffix.
  if (name.size() < suffix.size()) return false;
  name.remove_prefix(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // Only the name is put into small letters, so suffix must be given in them: "PARTS.CSV" ends
    // with ".csv", but nothing ends with ".CSV".
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != suffix[i]) return false;
  }
  return true;
}

SheetFormat formatOf(std::string_view file) {
  if (endsWith(file, ".csv")) return SheetFormat::csv;
  if (endsWith(file, ".xlsx")) return SheetFormat::xlsx;
  return SheetFormat::unknown;
}

// True when both names lead to one file that exists.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  // Device and inode together identify a file, so "./RARE.001" or a link to it counts as the same.
  // A file that does not exist yet makes stat fail and counts as another.
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

CommandAnswer exportInventory(const CommandRequest& request) {
  const SheetFormat format = request.operands.empty() ? SheetFormat::csv : formatOf(request.operands.front());
  if (format == SheetFormat::unknown) {
    return usageError("--export writes a file ending in .csv or .xlsx, not '" + shownText(request.operands.front()) +
                      "'");
  }
  return runCommand([&] {
    if (!loadDataFile()) return failedAnswer(dataFileName(), "no data file in this directory");
    if (request.operands.empty()) return CommandAnswer{.out = inventoryCsv(), .outIsData = true};
    const std::string& file = request.operands.front();
    // Checked before any content is built or written, because replacing this file would put the
    // sheet in place of the inventory.
    if (sameFile(file, dataFileName())) return failedAnswer(file, "is the data file; name another file");
    const std::string content = format == SheetFormat::csv ? inventoryCsv() : inventoryWorkbook();
    if (const int error = replaceFile(file, content)) return failedAnswer(file, std::strerror(error));
    const int items = itemsInTable();
    return CommandAnswer{.out = shownText(file) + ": " +
                                (items == 1 ? std::string("1 item") : std::to_string(items) + " items") + " from " +
                                shownText(dataFileName()) + "\n"};
  });
}
