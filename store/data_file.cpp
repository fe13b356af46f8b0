#include "store/data_file.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file_link.h"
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

// Opens the file name to load it: its descriptor, or -1 when there is no
// such file. Throws RunFailure when one is there but is no file that can be
// read (with followLink false, a symbolic link is none; with followLink
// true, a link is followed as the data file's name is).
int openToLoad(const std::string& name, bool followLink) {
  std::string file = name;
  if (followLink) {
    if (int error = followDataFileName(name, file)) throw RunFailure{readErrorMessage(error), name};
  }
  int fd = fileSystem.open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) {
    // Only a file that does not exist is none: a save would replace
    // whatever else has that name.
    if (errno == ENOENT) return -1;
    throw RunFailure{errno == ELOOP ? fileErrorMessage(EACCES) : readErrorMessage(errno), name};
  }
  struct stat status;
  if (fileSystem.fstat(fd, &status) != 0) {
    // The file is open: a failure now is no missing file.
    int error = errno;
    fileSystem.close(fd);
    throw RunFailure{fileErrorMessage(error), name};
  }
  if (!S_ISREG(status.st_mode)) {
    fileSystem.close(fd);
    throw RunFailure{fileErrorMessage(S_ISDIR(status.st_mode) ? EISDIR : EACCES), name};
  }
  return fd;
}

// Reads the records of the file open at fd into table until the data ends,
// closes it and returns how many were read. Throws RunFailure naming name,
// the table then all zero again.
int readRecords(int fd, const std::string& name, InventoryTable& table) {
  int records = 0;
  try {
    RecordReader reader;
    startReadingFile(reader, fd);
    records = readAllRecords(reader, table);
  } catch (RunFailure& failure) {
    fileSystem.close(fd);
    table.fill(InventoryRecord{});
    failure.file = name;
    throw;
  } catch (...) {
    fileSystem.close(fd);
    table.fill(InventoryRecord{});
    throw;
  }
  fileSystem.close(fd);
  return records;
}

// Sets the program-wide values from the records just read into the table.
void takeLoadedValues(int records) {
  program.itemCount = static_cast<std::int16_t>(records > 0 ? records - 1 : 0);
  program.techName = program.table[0].partNumber.str();
  program.techNumber = program.table[0].bin.str();
  program.previousCount = program.itemCount;
}

// The header record for items items, the technician's name and number
// given.
InventoryRecord headerRecord(std::string_view techName, std::string_view techNumber, int items) {
  InventoryRecord header;
  header.partNumber = techName;
  header.bin = techNumber;
  header.have = static_cast<float>(items);
  header.want = 1;
  header.description = "no";
  header.price = "no";
  return header;
}

// The header record as the program-wide values make it.
InventoryRecord headerRecord() { return headerRecord(program.techName, program.techNumber, itemsInTable()); }

// The whole file: the header line, then one line per item of table, written
// straight into the text that is handed to the disk.
std::string fileContent(const InventoryRecord& header, const InventoryTable& table, int items) {
  std::string out(static_cast<std::size_t>(items + 1) * longestRecordLine, '\0');
  char* const start = out.data();
  char* end = writeRecordLine(start, header);
  for (int slot = 1; slot <= items; ++slot) end = writeRecordLine(end, table[slot]);
  out.resize(static_cast<std::size_t>(end - start));
  return out;
}

// The record lines of the program's table as they were last written, slot
// by slot, beside the records they were written from: writing the table
// again after a change, as every change of a run does, encodes only the
// records that changed.
struct WrittenLines {
  std::vector<InventoryRecord> records = std::vector<InventoryRecord>(tableSlots);
  std::vector<char> text = std::vector<char>(tableSlots * longestRecordLine);
  std::vector<std::uint8_t> length = std::vector<std::uint8_t>(tableSlots, 0);  // 0: none written yet
};

// Made at the first write, so that a start pays nothing for it.
WrittenLines& writtenLines() {
  static WrittenLines lines;
  return lines;
}

// True when a and b write the same record line: every byte of their texts
// and of their numbers the same.
bool sameRecord(const InventoryRecord& a, const InventoryRecord& b) {
  return a.partNumber.bytes == b.partNumber.bytes && a.bin.bytes == b.bin.bytes &&
         std::bit_cast<std::uint32_t>(a.have) == std::bit_cast<std::uint32_t>(b.have) &&
         std::bit_cast<std::uint32_t>(a.want) == std::bit_cast<std::uint32_t>(b.want) &&
         a.description.bytes == b.description.bytes && a.price.bytes == b.price.bytes;
}

// The program's table as fileContent writes it, each item's line taken from
// the lines written before while its record is unchanged.
std::string fileContent(const InventoryRecord& header) {
  const int items = itemsInTable();
  WrittenLines& written = writtenLines();
  std::string out;
  out.reserve(static_cast<std::size_t>(items + 1) * longestRecordLine);
  char line[longestRecordLine];
  out.append(line, static_cast<std::size_t>(writeRecordLine(line, header) - line));
  for (int slot = 1; slot <= items; ++slot) {
    const InventoryRecord& record = program.table[slot];
    char* const kept = written.text.data() + static_cast<std::size_t>(slot) * longestRecordLine;
    if (written.length[slot] == 0 || !sameRecord(record, written.records[slot])) {
      written.length[slot] = static_cast<std::uint8_t>(writeRecordLine(kept, record) - kept);
      written.records[slot] = record;
    }
    out.append(kept, written.length[slot]);
  }
  return out;
}

// Clears what killed saves of the entry named file left behind, where this
// run's lock keeps every other run from saving; backupSuffix as
// removeLeftovers has it.
void removeLeftoversOf(const std::string& file, std::string_view backupSuffix) {
  if (dataFileLockCovers(file)) removeLeftovers(file, backupSuffix);
}

}  // namespace

std::string dataFileName() {
  if (!dataFileState.name.empty()) return dataFileState.name;
  return findDataFileName().value_or(std::string(defaultName));
}

std::string rescueFileName() { return dataFileName() + ".save"; }

std::string backupFileName() {
  const std::string name = dataFileName();
  std::string file;
  if (followDataFileName(name, file) != 0) file = name;
  return backupPathOf(file, backupSuffix);
}

bool loadDataFile() {
  dataFileState.name = findDataFileName().value_or(std::string(defaultName));
  int fd = openToLoad(dataFileState.name, true);
  if (fd < 0) return false;
  // Read straight into the table, which a fresh start holds all zero; a
  // file that fails to load leaves it so.
  takeLoadedValues(readRecords(fd, dataFileState.name, program.table));
  return true;
}

void loadTableFrom(const std::string& path) {
  int fd = openToLoad(path, false);
  if (fd < 0) throw RunFailure{fileErrorMessage(ENOENT), path};
  takeLoadedValues(readRecords(fd, path, program.table));
}

std::optional<StoredTable> readStoredTable(const std::string& path, bool followLink) {
  int fd = openToLoad(path, followLink);
  if (fd < 0) return std::nullopt;
  auto table = std::make_unique<InventoryTable>();
  const int records = readRecords(fd, path, *table);
  const int items = records > 0 ? records - 1 : 0;
  const InventoryRecord& header = (*table)[0];
  return StoredTable{fileContent(headerRecord(header.partNumber.view(), header.bin.view(), items), *table, items),
                     items};
}

std::string dataFileContent() { return fileContent(headerRecord()); }

bool saveDataFile() {
  const std::string name = dataFileName();
  // Where a link leads, followed once: every step below names that file itself.
  std::string file;
  if (int error = followDataFileName(name, file)) throw RunFailure{fileErrorMessage(error), name};
  InventoryRecord header = headerRecord();
  std::string content = fileContent(header);
  // The data file's leftovers lie beside the file a link leads to; the rescue
  // file's beside its own name, a link there being none of the run's.
  removeLeftoversOf(file, backupSuffix);
  removeLeftoversOf(rescueFileName(), "");
  // A save that changes nothing keeps the backup: it still holds the list
  // before the last change, which a copy of the same file would throw away.
  const bool changed = !fileHolds(file, content);
  if (changed) {
    // Only the data file the run started with gives the new one its owner,
    // group and mode; a file put in its place meanwhile is nothing of the run's.
    BackupReplacement replaced = replaceFileKeepingBackup(file, content, backupSuffix, isDataFileOfTheStart(file));
    if (replaced.error != 0) {
      throw RunFailure{fileErrorMessage(replaced.error), replaced.backupFailed ? replaced.backup : name};
    }
    noteDataFileWritten(file);
  }
  program.table[0] = header;
  return changed;
}

void forgetWrittenLines() {
  std::vector<std::uint8_t>& length = writtenLines().length;
  std::fill(length.begin(), length.end(), 0);
}
