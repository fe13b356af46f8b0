#include "store/record_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "store/file_system.h"
#include "store/record_format.h"
#include "terminal/number_grammar.h"
#include "terminal/run_ending.h"

namespace {

// The next chunk of the source into the buffer: its size, 0 at its end.
std::size_t readChunk(RecordReader& reader) {
  char* buffer = reader.buffer.get();
  if (reader.fd < 0) {
    const std::size_t n = std::min(reader.bytes.size(), recordChunkSize);
    if (n == 0) return 0;
    std::memcpy(buffer, reader.bytes.data(), n);
    reader.bytes.remove_prefix(n);
    return n;
  }
  for (;;) {
    const ssize_t n = fileSystem.read(reader.fd, buffer, recordChunkSize);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    throw RunFailure{readErrorMessage(errno)};
  }
}

// Reads chunks until one holds a byte of data after its cleaning: cut at a
// Ctrl-Z, which ends the data, and without NUL bytes, which never show.
// False when the data has ended.
bool refill(RecordReader& reader) {
  while (!reader.ended) {
    const std::size_t n = readChunk(reader);
    char* begin = reader.buffer.get();
    char* end = begin + n;
    if (n == 0) reader.ended = true;
    if (void* stop = std::memchr(begin, endOfDataMark, n)) {
      end = static_cast<char*>(stop);
      reader.ended = true;
    }
    if (std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)) != nullptr) {
      end = std::remove(begin, end, '\0');
    }
    reader.next = begin;
    reader.end = end;
    if (begin != end) return true;
  }
  return false;
}

// True when a byte is at reader.next, reading on when the chunk is used up.
inline bool more(RecordReader& reader) { return reader.next != reader.end || refill(reader); }

void skipSpaces(RecordReader& reader) {
  while (more(reader) && *reader.next == ' ') ++reader.next;
}

// Consumes an LF right after a CR that was just taken.
void takeLineFeedAfterReturn(RecordReader& reader) {
  if (more(reader) && *reader.next == '\n') ++reader.next;
}

// After a quoted text or a number ended by a space: spaces, then one comma
// or line end if there is one.
void takeSeparator(RecordReader& reader) {
  skipSpaces(reader);
  if (!more(reader)) return;
  if (*reader.next == ',') {
    ++reader.next;
  } else if (*reader.next == '\r') {
    ++reader.next;
    takeLineFeedAfterReturn(reader);
  }
}

void startField(RecordReader& reader) {
  skipSpaces(reader);
  if (!more(reader)) throw RunFailure{"Input past end of file"};
}

// Where a field's text goes: the bytes of the field still to fill.
struct FieldOutput {
  char* out;
  std::size_t room;

  void add(const char* text, std::size_t size) {
    const std::size_t n = std::min(size, room);
    std::memcpy(out, text, n);
    out += n;
    room -= n;
  }
  void add(char c) {
    if (room == 0) return;
    *out++ = c;
    --room;
  }
  void pad() { std::memset(out, ' ', room); }
};

// The text after an opening quote, up to the closing one or the data's end.
void readQuotedText(RecordReader& reader, FieldOutput& field) {
  while (more(reader)) {
    const std::size_t size = static_cast<std::size_t>(reader.end - reader.next);
    const char* quote = static_cast<const char*>(std::memchr(reader.next, '"', size));
    const char* stop = quote != nullptr ? quote : reader.end;
    field.add(reader.next, static_cast<std::size_t>(stop - reader.next));
    reader.next = stop;
    if (quote != nullptr) {
      ++reader.next;
      takeSeparator(reader);
      return;
    }
  }
}

// The text up to a comma or CR, which is consumed; LF dropped, leading
// spaces and tabs skipped. Trailing spaces need no removal, since the field
// pads with spaces.
void readUnquotedText(RecordReader& reader, FieldOutput& field) {
  bool started = false;
  while (more(reader)) {
    const char* p = reader.next;
    const char* const end = reader.end;
    while (p != end) {
      const char c = *p++;
      if (c == '\r' || c == ',') {
        reader.next = p;
        if (c == '\r') takeLineFeedAfterReturn(reader);
        return;
      }
      if (c == '\n') continue;
      if (!started && (c == ' ' || c == '\t')) continue;
      started = true;
      field.add(c);
    }
    reader.next = p;
  }
}

bool endsNumberField(char c) { return c == ',' || c == ' ' || c == '\r'; }

// A number field the way the program writes it, read in one step: an
// optional minus, decimal digits with at most one point and at most seven
// significant digits, a comma or CR, all in the chunk; value is then the one
// the number grammar gives the field. False, with nothing taken, for any
// other field, which the grammar reads.
bool readPlainNumberField(RecordReader& reader, float& value) {
  const char* p = reader.next;
  const char* const end = reader.end;
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // As the grammar counts them: leading zeros dropped, the point's place
  // after the first significant digit, trailing zeros kept but not counted.
  bool found = false, hasPoint = false;
  int kept = 0, counted = 0;
  std::int64_t pointAt = 0;
  std::int32_t keptValue = 0, whole = 0;
  for (; p != end; ++p) {
    const char c = *p;
    if (c == '.' && !hasPoint) {
      hasPoint = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    found = true;
    if (kept == 0 && c == '0') {
      if (hasPoint) --pointAt;
      continue;
    }
    if (!hasPoint) ++pointAt;
    ++kept;
    if (kept > 7) {
      if (c != '0') return false;
      continue;
    }
    keptValue = keptValue * 10 + (c - '0');
    if (c != '0') {
      whole = keptValue;
      counted = kept;
    }
  }
  if (!found || p == end || (*p != ',' && *p != '\r')) return false;
  value = 0;  // no significant digit: zero, never a negative one
  if (counted > 0) {
    if (!shortDecimalValue(whole, pointAt - counted, value)) return false;
    if (negative) value = -value;
  }
  reader.next = p + 1;
  if (*p == '\r') takeLineFeedAfterReturn(reader);
  return true;
}

// A text field the way the program writes it: spaces, a quote, exactly N
// bytes without a quote, a quote and a comma or CR LF, all in the chunk. Read
// in one step; any other field by the rules byte after byte.
template <std::size_t N>
void readFixedField(RecordReader& reader, FixedText<N>& field) {
  const char* p = reader.next;
  const char* const end = reader.end;
  while (p != end && *p == ' ') ++p;
  if (end - p >= static_cast<std::ptrdiff_t>(N + 3) && p[0] == '"' && std::memchr(p + 1, '"', N + 1) == p + N + 1) {
    const char* after = p + N + 2;
    if (after[0] == ',' || (after[0] == '\r' && end - after >= 2 && after[1] == '\n')) {
      std::memcpy(field.bytes.data(), p + 1, N);
      reader.next = after + (after[0] == ',' ? 1 : 2);
      return;
    }
  }
  reader.next = p;
  readTextField(reader, field);
}

}  // namespace

void startReadingFile(RecordReader& reader, int fd) {
  reader.fd = fd;
  reader.bytes = {};
  reader.next = reader.end = nullptr;
  reader.ended = false;
}

void startReadingBytes(RecordReader& reader, std::string_view bytes) {
  reader.fd = -1;
  reader.bytes = bytes;
  reader.next = reader.end = nullptr;
  reader.ended = false;
}

bool atEndOfData(RecordReader& reader) { return !more(reader); }

void readTextField(RecordReader& reader, char* text, std::size_t width) {
  startField(reader);
  FieldOutput field{text, width};
  if (*reader.next == '"') {
    ++reader.next;
    readQuotedText(reader, field);
  } else {
    readUnquotedText(reader, field);
  }
  field.pad();
}

float readNumberField(RecordReader& reader) {
  startField(reader);
  if (float value; readPlainNumberField(reader, value)) return value;
  // The field's text goes through the number grammar as it comes, chunk by
  // chunk, so that its length does not matter. The grammar stops at the
  // number's end, which is at the latest the comma, space or CR that ends the
  // field; the rest of the field is only passed over.
  NumberScan scan;
  scan.source = NumberText::dataFileField;
  bool inNumber = true;
  while (more(reader)) {
    const char* p = reader.next;
    const char* const end = reader.end;
    if (inNumber) {
      const std::size_t fed = scan.fed;
      inNumber = scanNumberText(scan, std::string_view(p, static_cast<std::size_t>(end - p)));
      p += scan.fed - fed;
    }
    while (p != end && !endsNumberField(*p)) ++p;
    reader.next = p;
    if (p == end) continue;
    if (*p == ' ') {
      takeSeparator(reader);
    } else {
      ++reader.next;
      if (*p == '\r') takeLineFeedAfterReturn(reader);
    }
    break;
  }
  const SingleValue number = singleValueOf(scan);
  if (number.overflow) throw RunFailure{"Overflow"};
  return number.value;
}

void readRecord(RecordReader& reader, InventoryRecord& record) {
  readFixedField(reader, record.partNumber);
  readFixedField(reader, record.bin);
  record.have = readNumberField(reader);
  record.want = readNumberField(reader);
  readFixedField(reader, record.description);
  readFixedField(reader, record.price);
}

int readAllRecords(RecordReader& reader, InventoryTable& table) {
  int records = 0;
  while (!atEndOfData(reader)) {
    if (records == tableSlots) {
      // Only a whole further record makes the file over-full; an empty line
      // or a record cut short after the last slot fails as anywhere else.
      InventoryRecord beyond;
      readRecord(reader, beyond);
      throw RunFailure{"The data file holds more than " + std::to_string(tableCapacity) + " items"};
    }
    readRecord(reader, table[records]);
    ++records;
  }
  return records;
}
