/*
 * Reads inventory records from a file one byte at a time. peek() is the single gate to the data:
 * it refills the buffer, drops NUL bytes and turns Ctrl-Z or the end of the file into a lasting
 * end mark, so the field readers above it see one plain stream. Each field reader also consumes
 * the separator after its field, leaving the next one to start cleanly. startReadingFile() must
 * come before readAllRecords(), and bad data or a failed read ends the reading with a RunFailure.
 */
#include "tests/support/reference_record_reader.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "store/file_system.h"
#include "store/record_reader.h"
#include "terminal/number_grammar.h"
#include "terminal/run_ending.h"

namespace reference {
namespace {

static_assert(sizeof(ByteReader::buffer) == recordChunkSize, "both readers read the file in the same chunks");

constexpr int endOfData = -1;
constexpr char ctrlZ = 26;

// Fills the buffer again; false when nothing is left.
bool refill(ByteReader& reader) {
  reader.position = 0;
  reader.filled = 0;
  for (;;) {
    ssize_t n = fileSystem.read(reader.fd, reader.buffer.data(), reader.buffer.size());
    if (n > 0) {
      reader.filled = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    throw RunFailure{errno == EIO ? "Disk-media error" : fileErrorMessage(errno)};
  }
}

// The next byte of the data (NUL bytes never show), or endOfData.
int peek(ByteReader& reader) {
  for (;;) {
    if (reader.ended) return endOfData;
    // Also true before the first read, since startReadingFile() sets both to 0.
    if (reader.position == reader.filled && !refill(reader)) {
      reader.ended = true;
      return endOfData;
    }
    char byte = reader.buffer[reader.position];
    if (byte == '\0') {
      ++reader.position;
      continue;
    }
    if (byte == ctrlZ) {
      reader.ended = true;
      return endOfData;
    }
    // Without the cast, a byte of FF could turn into -1 and pass for endOfData.
    return static_cast<unsigned char>(byte);
  }
}

// Takes the byte that peek() just showed.
void take(ByteReader& reader) { ++reader.position; }

void skipSpaces(ByteReader& reader) {
  while (peek(reader) == ' ') take(reader);
}

// Consumes a line end (CR, and an LF right after it) whose CR peek() showed.
void takeLineEnd(ByteReader& reader) {
  take(reader);
  // peek() refills when needed, so a CR and LF split between two chunks still count as one line
  // end.
  if (peek(reader) == '\n') take(reader);
}

// After a quoted text or a number ended by a space: spaces, then one comma
// or line end if there is one.
void takeSeparator(ByteReader& reader) {
  skipSpaces(reader);
  // Any other byte is left for the next field: after "A"B the next field starts at B.
  int c = peek(reader);
  if (c == ',') {
    take(reader);
    return;
  }
  if (c == '\r') takeLineEnd(reader);
}

void startField(ByteReader& reader) {
  skipSpaces(reader);
  // An empty field before a comma is fine; data that ends before the field starts is not.
  if (peek(reader) == endOfData) throw RunFailure{"Input past end of file"};
}

std::string readTextField(ByteReader& reader, std::size_t width) {
  startField(reader);
  std::string text;
  if (peek(reader) == '"') {
    take(reader);
    // Commas and line ends inside quotes are part of the text, and the end of the data closes it
    // as a quote would.
    for (int c = peek(reader); c != endOfData; c = peek(reader)) {
      take(reader);
      if (c == '"') {
        takeSeparator(reader);
        break;
      }
      // Characters past the width are consumed but dropped, so the next field still starts in the
      // right place.
      if (text.size() < width) text.push_back(static_cast<char>(c));
    }
    return text;
  }
  bool started = false;
  for (int c = peek(reader); c != endOfData; c = peek(reader)) {
    // Tested before take(), because takeLineEnd() takes the CR itself.
    if (c == '\r') {
      takeLineEnd(reader);
      break;
    }
    take(reader);
    if (c == ',') break;
    if (c == '\n') continue;
    // Only leading blanks are skipped; once the text has started, blanks are kept, trailing ones
    // included.
    if (!started && (c == ' ' || c == '\t')) continue;
    started = true;
    if (text.size() < width) text.push_back(static_cast<char>(c));
  }
  return text;
}

// The whole field's text, however long, read as one number.
float readNumberField(ByteReader& reader) {
  startField(reader);
  std::string text;
  for (int c = peek(reader); c != endOfData; c = peek(reader)) {
    if (c == '\r') {
      takeLineEnd(reader);
      break;
    }
    // In "12 ,5" the space ends the 12 and takeSeparator() also takes the comma, so 5 comes next.
    if (c == ' ') {
      takeSeparator(reader);
      break;
    }
    take(reader);
    if (c == ',') break;
    text.push_back(static_cast<char>(c));
  }
  SingleValue number = readFileNumber(text);
  if (number.overflow) throw RunFailure{"Overflow"};
  return number.value;
}

void readRecord(ByteReader& reader, InventoryRecord& record) {
  record.partNumber = readTextField(reader, partNumberWidth);
  record.bin = readTextField(reader, binWidth);
  record.have = readNumberField(reader);
  record.want = readNumberField(reader);
  record.description = readTextField(reader, descriptionWidth);
  record.price = readTextField(reader, priceWidth);
}

}  // namespace

void startReadingFile(ByteReader& reader, int fd) {
  reader.fd = fd;
  reader.position = reader.filled = 0;
  reader.ended = false;
}

int readAllRecords(ByteReader& reader, InventoryTable& table) {
  int records = 0;
  while (peek(reader) != endOfData) {
    if (records == tableSlots) {
      // The surplus record is read before the complaint, so a fault inside it, such as an
      // overflowing number, is reported first.
      InventoryRecord beyond;
      readRecord(reader, beyond);
      throw RunFailure{"The data file holds more than " + std::to_string(tableCapacity) + " items"};
    }
    readRecord(reader, table[records]);
    ++records;
  }
  return records;
}

}  // namespace reference
