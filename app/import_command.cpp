#include "app/import_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/diagnostic.h"
#include "maintenance/inventory_import.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/inventory_table.h"
#include "terminal/shown_text.h"

namespace {

// Reads the whole file at path into text. Returns 0 or an errno value (a
// directory's is EISDIR, from its first read).
int readWholeFile(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      close(fd);
      return error;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return 0;
}

// Holds the data file's lock for as long as it lives.
struct HeldLock {
  ~HeldLock() { unlockDataFile(); }
};

}  // namespace

CommandAnswer importInventory(const CommandRequest& request) {
  const std::string& file = request.operands.front();
  return runCommand([&] {
    // Taken before the data file is read, as a run takes it, so that no run
    // can start on it until the import is written.
    HeldLock held;
    if (lockDataFile(dataFileName()) == LockOutcome::inUse) {
      return failedAnswer(dataFileName(), "another run of binwise is using this data file; quit it first");
    }
    if (!loadDataFile()) {
      return failedAnswer(dataFileName(),
                          "no data file yet; start binwise once first, which asks for the "
                          "technician's name and number");
    }
    const std::string shownFile = shownText(file);
    std::string text;
    // The CSV file is named even when its name is empty.
    if (int error = readWholeFile(file, text)) return failedAnswer("", shownFile + ": " + std::strerror(error));
    ImportCheck check = checkImport(text, shownFile);
    if (!check.problems.empty()) {
      CommandAnswer refused = failedAnswer("", check.problems[0]);
      for (std::size_t i = 1; i < check.problems.size(); ++i) {
        refused.err += diagnosticLine("", check.problems[i]) + "\n";
      }
      return refused;
    }
    replaceItems(check.items);
    const std::string items = program.itemCount == 1 ? "1 item" : std::to_string(program.itemCount) + " items";
    const std::string said = dataFileName() + ": " + items + " from " + shownFile;
    // Both answers are made before the save, so that nothing can fail once
    // the data file is replaced.
    CommandAnswer replaced{.out = said + "; the file it replaced is " + backupFileName() + "\n"};
    CommandAnswer unchanged{.out = said + ", the same as it held; nothing written\n"};
    return saveDataFile() ? replaced : unchanged;
  });
}
