#include "app/import_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "app/run.h"
#include "maintenance/inventory_import.h"
#include "store/data_file.h"
#include "store/data_file_lock.h"
#include "store/inventory_table.h"
#include "terminal/run_ending.h"

namespace {

// Reads the whole file at path into text. Returns 0 or an errno value.
int readWholeFile(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    return EISDIR;
  }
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

std::string failureLine(const RunFailure& failure) {
  return "binwise: " + (failure.file.empty() ? "" : shownArgument(failure.file) + ": ") + failure.message + "\n";
}

}  // namespace

CommandLineAnswer importInventory(const std::string& file) {
  CommandLineAnswer answer;
  answer.command = Command::answer;
  answer.status = exitFailure;
  const std::string shownFile = shownArgument(file);
  resetProgramState();
  try {
    // Taken before the data file is read, as a run takes it, so that no run
    // can start on it until the import is written.
    HeldLock held;
    if (lockDataFile(dataFileName()) == LockOutcome::inUse) {
      answer.err = "binwise: " + dataFileName() + ": another run of binwise is using this data file; quit it first\n";
      return answer;
    }
    if (!loadDataFile()) {
      answer.err = "binwise: " + dataFileName() +
                   ": no data file yet; start binwise once first, which asks for the technician's name and number\n";
      return answer;
    }
    std::string text;
    if (int error = readWholeFile(file, text)) {
      answer.err = "binwise: " + shownFile + ": " + std::strerror(error) + "\n";
      return answer;
    }
    ImportCheck check = checkImport(text, shownFile);
    if (!check.problems.empty()) {
      for (const std::string& problem : check.problems) answer.err += "binwise: " + problem + "\n";
      return answer;
    }
    replaceItems(check.items);
    saveDataFile();
    const std::string items = program.itemCount == 1 ? "1 item" : std::to_string(program.itemCount) + " items";
    answer.out = dataFileName() + ": " + items + " from " + shownFile +
                 "; the file it replaced is " + backupFileName() + "\n";
  } catch (const RunFailure& failure) {
    answer.err = failureLine(failure);
    return answer;
  } catch (const std::bad_alloc&) {
    answer.err = "binwise: Out of memory\n";
    return answer;
  }
  answer.status = 0;
  return answer;
}
