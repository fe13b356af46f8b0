#include "app/report_command.h"

#include <functional>
#include <string>
#include <variant>

#include "app/collecting_printer.h"
#include "app/diagnostic.h"
#include "app/run.h"
#include "reports/restocking_report.h"
#include "reports/stock_report.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"

namespace {

// The data file read for a report: status 0 with the note on a run that holds
// it in err, or the failure.
CommandAnswer readDataFile() {
  if (!loadDataFile()) return failedAnswer(dataFileName(), "no data file in this directory");
  // Tried only to tell whether a run holds the file, and let go at once.
  const LockOutcome lock = lockDataFile(dataFileName());
  unlockDataFile();
  CommandAnswer answer;
  if (lock == LockOutcome::inUse) {
    answer.err = diagnosticLine(dataFileName(),
                                "a run of binwise is using this data file; what it has not saved yet is not in "
                                "this report") +
                 "\n";
  }
  return answer;
}

// answer with the job that print sends as its out.
CommandAnswer collected(CommandAnswer answer, const std::function<void()>& print) {
  CollectingPrinter printer;
  usePrinter(printer);
  print();
  answer.out = printer.text();
  return answer;
}

// answer after print has sent its job to printer; a job that failed fails the
// answer with what the printer said about it.
CommandAnswer printed(CommandAnswer answer, const std::function<void()>& print, PrinterDevice& printer,
                      const std::vector<std::string>& troubles) {
  usePrinter(printer);
  try {
    print();
  } catch (const PrinterFailure& failure) {
    answer.status = exitFailure;
    if (troubles.empty()) answer.err += diagnosticLine("", failure.message) + "\n";
    for (const std::string& trouble : troubles) answer.err += diagnosticLine("", trouble) + "\n";
  }
  return answer;
}

}  // namespace

CommandAnswer reportStock(const CommandRequest& request) {
  return runCommand([&] {
    const CommandSearch search = readSearch(request);
    if (const CommandAnswer* refused = std::get_if<CommandAnswer>(&search)) return *refused;
    CommandAnswer answer = readDataFile();
    if (answer.status != 0) return answer;
    return collected(answer, [&] { printStockHardCopy(std::get<std::string>(search)); });
  });
}

CommandAnswer reportRestock() {
  return runCommand([] {
    CommandAnswer answer = readDataFile();
    if (answer.status != 0 || restockingCount() == 0) return answer;
    return collected(answer, printRestockingReport);
  });
}

CommandAnswer printStock(const CommandRequest& request, PrinterDevice& printer,
                         const std::vector<std::string>& troubles) {
  return runCommand([&] {
    const CommandSearch search = readSearch(request);
    if (const CommandAnswer* refused = std::get_if<CommandAnswer>(&search)) return *refused;
    CommandAnswer answer = readDataFile();
    if (answer.status != 0) return answer;
    return printed(
        answer, [&] { printStockHardCopy(std::get<std::string>(search)); }, printer, troubles);
  });
}

CommandAnswer printRestock(PrinterDevice& printer, const std::vector<std::string>& troubles) {
  return runCommand([&] {
    CommandAnswer answer = readDataFile();
    if (answer.status != 0) return answer;
    if (restockingCount() == 0) {
      answer.err += diagnosticLine(dataFileName(), "no item is below its wanted quantity; nothing printed") + "\n";
      return answer;
    }
    return printed(answer, printRestockingReport, printer, troubles);
  });
}
