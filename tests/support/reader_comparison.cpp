/*
 * Runs a record reader over bytes held in memory by putting a scripted read function into the
 * file-system seam, and compares what two readers make of the same input. Both entry points go
 * through readWith(), which resets the script, fills a table with a known pattern, runs the reader
 * and turns a RunFailure into text. differenceBetween() then looks at the failures, the record
 * counts and finally the slots, and words the first mismatch. The script is shared state, so one
 * reading must end before the next begins.
 */
#include "tests/support/reader_comparison.h"

#include <cerrno>
#include <cstring>

#include "store/file_system.h"
#include "store/record_reader.h"
#include "terminal/run_ending.h"
#include "tests/support/reference_record_reader.h"

namespace {

// The bytes that the scripted reads hand out, and how.
struct ScriptedReads {
  // A view, so the caller's bytes must outlive the reading.
  std::string_view bytes;
  ByteDelivery delivery;
  int reads = 0;
  bool interruptNext = true;
} scripted;

// Interrupted calls are not counted as reads. With interrupted set and failingRead 2, the calls
// give EINTR, data, EINTR, EIO.
ssize_t scriptedRead(int, void* buffer, size_t size) {
  if (scripted.delivery.interrupted && scripted.interruptNext) {
    scripted.interruptNext = false;
    errno = EINTR;
    return -1;
  }
  scripted.interruptNext = true;
  if (++scripted.reads == scripted.delivery.failingRead) {
    errno = EIO;
    return -1;
  }
  // Once the bytes are used up n is 0, which the reader takes as end of file.
  std::size_t n = scripted.bytes.size() < size ? scripted.bytes.size() : size;
  if (scripted.delivery.largestRead != 0 && n > scripted.delivery.largestRead) n = scripted.delivery.largestRead;
  std::memcpy(buffer, scripted.bytes.data(), n);
  scripted.bytes.remove_prefix(n);
  return static_cast<ssize_t>(n);
}

// A table whose every slot shows whether a reading wrote it.
std::unique_ptr<InventoryTable> patternTable() {
  // Built once and copied for each reading, so that both readers start from the same contents.
  static const InventoryTable pattern = [] {
    InventoryTable table;
    for (InventoryRecord& record : table) {
      record.partNumber = "untouched-part!";
      record.bin = "bin?";
      record.have = -7.25f;
      record.want = 1e30f;
      record.description = "this slot was not read into it.";
      record.price = "$$$$$$$$";
    }
    return table;
  }();
  return std::make_unique<InventoryTable>(pattern);
}

template <typename Read>
ReadOutcome readWith(std::string_view bytes, ByteDelivery delivery, Read read) {
  scripted = ScriptedReads{bytes, delivery};
  // Kept so that the real file functions can be put back after the reading.
  const FileSystem saved = fileSystem;
  fileSystem.read = scriptedRead;
  ReadOutcome outcome;
  outcome.table = patternTable();
  try {
    outcome.records = read(*outcome.table);
  } catch (const RunFailure& failure) {
    // An empty failure stands for success, so a failure without a message needs a text of its own.
    outcome.failure = failure.message.empty() ? "(empty message)" : failure.message;
  }
  fileSystem = saved;
  return outcome;
}

// Stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same bits agree.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <std::size_t N>
std::string shown(const FixedText<N>& field) {
  std::string text(1, '[');
  text += field.view();
  text += ']';
  return text;
}

}  // namespace

ReadOutcome readWithProgramReader(std::string_view bytes, ByteDelivery delivery) {
  return readWith(bytes, delivery, [](InventoryTable& table) {
    RecordReader reader;
    // The descriptor does not matter, since scriptedRead() ignores it.
    startReadingFile(reader, 0);
    return readAllRecords(reader, table);
  });
}

ReadOutcome readWithReferenceReader(std::string_view bytes, ByteDelivery delivery) {
  return readWith(bytes, delivery, [](InventoryTable& table) {
    auto reader = std::make_unique<reference::ByteReader>();
    reference::startReadingFile(*reader, 0);
    return reference::readAllRecords(*reader, table);
  });
}

std::string differenceBetween(const ReadOutcome& program, const ReadOutcome& reference) {
  if (program.failure != reference.failure) {
    return "failure \"" + program.failure + "\" where the reference has \"" + reference.failure + "\"";
  }
  // The failures are equal here, so both readings failed in the same way.
  if (!program.failure.empty()) return "";
  if (program.records != reference.records) {
    return std::to_string(program.records) + " records where the reference has " + std::to_string(reference.records);
  }
  // Goes through the whole table, not just the records read, so that a stray write to a later slot
  // shows against the pattern.
  for (int slot = 0; slot < tableSlots; ++slot) {
    const InventoryRecord& a = (*program.table)[slot];
    const InventoryRecord& b = (*reference.table)[slot];
    const std::string where = "slot " + std::to_string(slot) + ": ";
    if (a.partNumber.view() != b.partNumber.view()) return where + shown(a.partNumber) + " vs " + shown(b.partNumber);
    if (a.bin.view() != b.bin.view()) return where + shown(a.bin) + " vs " + shown(b.bin);
    if (!sameBits(a.have, b.have)) return where + "have " + std::to_string(a.have) + " vs " + std::to_string(b.have);
    if (!sameBits(a.want, b.want)) return where + "want " + std::to_string(a.want) + " vs " + std::to_string(b.want);
    if (a.description.view() != b.description.view()) {
      return where + shown(a.description) + " vs " + shown(b.description);
    }
    if (a.price.view() != b.price.view()) return where + shown(a.price) + " vs " + shown(b.price);
  }
  return "";
}
