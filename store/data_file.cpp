#include "store/data_file.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "store/data_file_lock.h"
#include "store/data_file_state.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "store/record_format.h"
#include "store/record_reader.h"
#include "store/safe_replacement.h"
#include "terminal/run_ending.h"

namespace {

constexpr std::string_view defaultName = "RARE.001";
constexpr std::string_view backupSuffix = ".bak";

// The entry of the current directory named RARE.001 in any letter case: the
// exact name when present, otherwise the lowest of the others in byte order.
std::optional<std::string> findDataFileName() {
  // The exact name needs no listing of the directory, which costs a start
  // more than anything else the data file does.
  struct stat status;
  if (fileSystem.lstat(defaultName.data(), &status) == 0) return std::string(defaultName);
  DIR* directory = fileSystem.opendir(".");
  if (directory == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = fileSystem.readdir(directory)) {
    std::string_view name = entry->d_name;
    if (strcasecmp(entry->d_name, defaultName.data()) != 0) continue;
    if (name == defaultName) {
      best = std::string(name);
      break;
    }
    if (!best || name < *best) best = std::string(name);
  }
  fileSystem.closedir(directory);
  return best;
}

// Reads records into table until the data ends; returns how many were read.
int readRecords(int fd, InventoryTable& table) {
  RecordReader reader;
  startReadingFile(reader, fd);
  return readAllRecords(reader, table);
}

// The header record as the program-wide values make it.
InventoryRecord headerRecord() {
  InventoryRecord header;
  header.partNumber = program.techName;
  header.bin = program.techNumber;
  header.have = static_cast<float>(itemsInTable());
  header.want = 1;
  header.description = "no";
  header.price = "no";
  return header;
}

// The whole file: the header line, then one line per item, written straight
// into the text that is handed to the disk.
std::string fileContent(const InventoryRecord& header) {
  const int items = itemsInTable();
  std::string out(static_cast<std::size_t>(items + 1) * longestRecordLine, '\0');
  char* const start = out.data();
  char* end = writeRecordLine(start, header);
  for (int slot = 1; slot <= items; ++slot) end = writeRecordLine(end, program.table[slot]);
  out.resize(static_cast<std::size_t>(end - start));
  return out;
}

// Removes what killed saves of path left behind, where this run's lock keeps
// every other run from saving.
void removeLeftoversOf(const std::string& path) {
  if (dataFileLockCovers(path)) removeLeftovers(path);
}

// The rescue file this run wrote is out of date once a save has succeeded:
// it goes, so that nothing offers to bring back an older list.
void removeRescueOfThisRun() {
  if (!dataFileState.rescueFileWritten) return;
  FileIdentity written = *dataFileState.rescueFileWritten;
  dataFileState.rescueFileWritten.reset();
  std::string file;
  if (followLinks(rescueFileName(), file) != 0) return;
  struct stat status;
  if (fileSystem.lstat(file.c_str(), &status) != 0) return;
  if (status.st_dev == written.device && status.st_ino == written.inode) fileSystem.unlink(file.c_str());
}

}  // namespace

std::string dataFileName() {
  if (!dataFileState.name.empty()) return dataFileState.name;
  return findDataFileName().value_or(std::string(defaultName));
}

std::string rescueFileName() { return dataFileName() + ".save"; }

std::string backupFileName() { return backupPathOf(dataFileName(), backupSuffix); }

bool rescueFileExists() {
  struct stat status;
  return fileSystem.stat(rescueFileName().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool loadDataFile() {
  dataFileState.name = findDataFileName().value_or(std::string(defaultName));
  int fd = fileSystem.open(dataFileState.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    // Only a data file that does not exist is a first run: its save would
    // replace whatever else has that name.
    if (errno == ENOENT) return false;
    throw RunFailure{readErrorMessage(errno), dataFileState.name};
  }
  struct stat status;
  if (fileSystem.fstat(fd, &status) != 0) {
    // The file is open: a failure now is no first run, whose save would
    // replace the file.
    int error = errno;
    fileSystem.close(fd);
    throw RunFailure{fileErrorMessage(error), dataFileState.name};
  }
  if (!S_ISREG(status.st_mode)) {
    fileSystem.close(fd);
    throw RunFailure{fileErrorMessage(S_ISDIR(status.st_mode) ? EISDIR : EACCES), dataFileState.name};
  }
  // Read straight into the table, which a fresh start holds all zero; a
  // file that fails to load leaves it so.
  int records = 0;
  try {
    records = readRecords(fd, program.table);
  } catch (RunFailure& failure) {
    fileSystem.close(fd);
    program.table.fill(InventoryRecord{});
    failure.file = dataFileState.name;
    throw;
  } catch (...) {
    fileSystem.close(fd);
    program.table.fill(InventoryRecord{});
    throw;
  }
  fileSystem.close(fd);

  program.itemCount = static_cast<std::int16_t>(records > 0 ? records - 1 : 0);
  program.techName = program.table[0].partNumber.str();
  program.techNumber = program.table[0].bin.str();
  program.previousCount = program.itemCount;
  return true;
}

bool saveDataFile() {
  std::string name = dataFileName();
  InventoryRecord header = headerRecord();
  std::string content = fileContent(header);
  removeLeftoversOf(name);
  removeLeftoversOf(rescueFileName());
  // A save that changes nothing keeps the backup: it still holds the list
  // before the last change, which a copy of the same file would throw away.
  const bool changed = !fileHolds(name, content);
  if (changed) {
    BackupReplacement replaced = replaceFileKeepingBackup(name, content, backupSuffix);
    if (replaced.error != 0) {
      throw RunFailure{fileErrorMessage(replaced.error), replaced.backupFailed ? replaced.backup : name};
    }
  }
  program.table[0] = header;
  removeRescueOfThisRun();
  return changed;
}

bool saveRescueFile() {
  try {
    std::string name = rescueFileName();
    removeLeftoversOf(name);
    if (replaceFileLike(name, fileContent(headerRecord()), dataFileName()) != 0) return false;
    struct stat status;
    if (fileSystem.stat(name.c_str(), &status) == 0) {
      dataFileState.rescueFileWritten = FileIdentity{status.st_dev, status.st_ino};
    }
    return true;
  } catch (...) {
    // The run is being cut off or cannot save; the caller tells what it can.
    return false;
  }
}
