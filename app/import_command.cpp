#include "app/import_command.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "app/data_file_change.h"
#include "maintenance/inventory_import.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "terminal/shown_text.h"

namespace {

// The import itself, the data file loaded under the lock.
CommandAnswer importSheet(const std::string& file, bool asIs) {
  const std::time_t started = std::time(nullptr);
  const std::string shownFile = shownText(file);
  std::string text;
  if (std::optional<CommandAnswer> unread = readSheet(file, text)) return *unread;
  const std::span<const InventoryRecord> replaced =
      asIs ? std::span<const InventoryRecord>() : std::span<const InventoryRecord>(&program.table[1], itemsInTable());
  ImportCheck check = checkImport(text, shownFile, replaced);
  if (!check.problems.empty()) return refusedSheet(check.problems);
  replaceItems(check.items);
  const std::string items = program.itemCount == 1 ? "1 item" : std::to_string(program.itemCount) + " items";
  const std::string said = shownText(dataFileName()) + ": " + items + " from " + shownFile;
  // The backup is named after where a link to the data file leads, which
  // anyone who could plant the link chose. Both answers are made before the
  // save, so that nothing can fail once the data file is replaced.
  CommandAnswer replacedFile{.out = said + "; the file it replaced is " + shownText(backupFileName()) + "\n",
                             .changedDataFile = true};
  CommandAnswer unchanged{.out = said + ", the same as it held; nothing written\n"};
  if (!saveDataFile()) return unchanged;
  // Once the data file holds the items; a history that cannot be written
  // changes nothing of what was done.
  const Change imported{.kind = ChangeKind::itemsImported, .newValue = items + " from " + file, .time = started};
  replacedFile.err += recordInHistory({imported}, "the import");
  return replacedFile;
}

}  // namespace

CommandAnswer importInventory(const CommandRequest& request) {
  const bool asIs = std::ranges::find(request.flags, "--as-is") != request.flags.end();
  return changeDataFile("import", [&] { return importSheet(request.operands.front(), asIs); });
}
