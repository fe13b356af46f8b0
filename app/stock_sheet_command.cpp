#include "app/stock_sheet_command.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_file_change.h"
#include "maintenance/stock_sheet.h"
#include "store/data_file.h"
#include "terminal/cp437.h"
#include "terminal/number_format.h"
#include "terminal/shown_text.h"

namespace {

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string itemsText(int count) { return count == 1 ? "1 item" : std::to_string(count) + " items"; }

// "AB-1234: 5 on hand, now 7".
std::string changeLine(const QuantityChange& change) {
  return shownText(cp437ToUtf8(trimmed(change.partNumber.view()))) + ": " + fileNumberText(change.oldHave) +
         " on hand, now " + fileNumberText(change.newHave) + "\n";
}

// The count or the delivery, the data file loaded under the lock.
CommandAnswer changeStock(const std::string& file, StockSheet kind) {
  const std::time_t started = std::time(nullptr);
  const std::string shownFile = shownText(file);
  std::string text;
  if (std::optional<CommandAnswer> unread = readSheet(file, text)) return *unread;
  const StockSheetCheck check = checkStockSheet(text, shownFile, kind);
  if (!check.problems.empty()) return refusedSheet(check.problems);

  const std::string done = itemsText(check.listed) + (kind == StockSheet::count ? " counted, " : " received, ");
  const std::string dataFile = shownText(dataFileName());
  const CommandAnswer unchanged{.out = dataFile + ": " + done + "none changed; nothing written\n"};
  if (check.changes.empty()) return unchanged;
  CommandAnswer answer{.changedDataFile = true};
  for (const QuantityChange& change : check.changes) answer.out += changeLine(change);
  answer.out += dataFile + ": " + done + std::to_string(check.changes.size()) + " changed; the file it replaced is " +
                shownText(backupFileName()) + "\n";
  // Both answers are made before the save, so that nothing can fail once the
  // data file is replaced. Once saveDataFile returns, every change in
  // check.changes is in the data file; a data file that held those bytes
  // already is not written, and the answer says so.
  applyQuantityChanges(check.changes);
  if (!saveDataFile()) return unchanged;
  std::vector<Change> recorded;
  for (const QuantityChange& change : check.changes) {
    recorded.push_back({.kind = kind == StockSheet::count ? ChangeKind::quantityCounted : ChangeKind::quantityReceived,
                        .partNumber = change.partNumber.str(),
                        .bin = change.bin.str(),
                        .oldValue = fileNumberText(change.oldHave),
                        .newValue = fileNumberText(change.newHave),
                        .time = started});
  }
  answer.err += recordInHistory(recorded, kind == StockSheet::count ? "the count" : "the delivery");
  return answer;
}

}  // namespace

CommandAnswer countStock(const CommandRequest& request) {
  return changeDataFile("count", [&] { return changeStock(request.operands.front(), StockSheet::count); });
}

CommandAnswer receiveStock(const CommandRequest& request) {
  return changeDataFile("receive", [&] { return changeStock(request.operands.front(), StockSheet::delivery); });
}
