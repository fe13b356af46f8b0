#include "store/record_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/file_system.h"
#include "terminal/number_grammar.h"
#include "terminal/run_ending.h"

namespace {

constexpr int endOfData = -1;
constexpr char ctrlZ = 26;

// The longest number text kept; a number of the file is never near it.
constexpr std::size_t numberTextLimit = 4096;

// Fills the buffer again; false when nothing is left.
bool refill(RecordReader& reader) {
  reader.position = 0;
  reader.filled = 0;
  if (reader.fd < 0) {
    std::size_t n = reader.bytes.size() < reader.buffer.size() ? reader.bytes.size() : reader.buffer.size();
    std::memcpy(reader.buffer.data(), reader.bytes.data(), n);
    reader.bytes.remove_prefix(n);
    reader.filled = n;
    return n > 0;
  }
  for (;;) {
    ssize_t n = fileSystem.read(reader.fd, reader.buffer.data(), reader.buffer.size());
    if (n > 0) {
      reader.filled = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    // A read that fails on the device is a medium that cannot be read.
    throw RunFailure{errno == EIO ? "Disk-media error" : fileErrorMessage(errno)};
  }
}

// The next byte of the data (NUL bytes never show), or endOfData.
int peek(RecordReader& reader) {
  for (;;) {
    if (reader.ended) return endOfData;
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
    return static_cast<unsigned char>(byte);
  }
}

// Takes the byte that peek() just showed.
void take(RecordReader& reader) { ++reader.position; }

void skipSpaces(RecordReader& reader) {
  while (peek(reader) == ' ') take(reader);
}

// Consumes a line end (CR, and an LF right after it) whose CR peek() showed.
void takeLineEnd(RecordReader& reader) {
  take(reader);
  if (peek(reader) == '\n') take(reader);
}

// After a quoted text or a number ended by a space: spaces, then one comma
// or line end if there is one.
void takeSeparator(RecordReader& reader) {
  skipSpaces(reader);
  int c = peek(reader);
  if (c == ',') {
    take(reader);
    return;
  }
  if (c == '\r') takeLineEnd(reader);
}

void startField(RecordReader& reader) {
  skipSpaces(reader);
  if (peek(reader) == endOfData) throw RunFailure{"Input past end of file"};
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// True when the number at the start of text (after blanks) runs on to the
// end of text, so that a cut there may have changed its value; text that
// ends the number earlier reads the same whole or cut.
bool cutInsideNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == '\t' || text[i] == '\n')) ++i;
  if (i == text.size()) return true;
  if (text[i] == '&') {
    if (++i == text.size()) return true;
    char base = text[i++];
    bool hex = base == 'H' || base == 'h';
    if (!hex && base != 'O' && base != 'o') return false;
    while (i < text.size() && (hex ? isHexDigit(text[i]) : isOctalDigit(text[i]))) ++i;
    return i == text.size();
  }
  if (text[i] == '+' || text[i] == '-') ++i;
  bool point = false;
  for (; i < text.size() && (isDecimalDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') point = true;
  }
  if (i == text.size()) return true;
  char letter = text[i++];
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && isDecimalDigit(text[i])) ++i;
  return i == text.size();
}

}  // namespace

void startReadingFile(RecordReader& reader, int fd) {
  reader.fd = fd;
  reader.bytes = {};
  reader.position = reader.filled = 0;
  reader.ended = false;
}

void startReadingBytes(RecordReader& reader, std::string_view bytes) {
  reader.fd = -1;
  reader.bytes = bytes;
  reader.position = reader.filled = 0;
  reader.ended = false;
}

bool atEndOfData(RecordReader& reader) { return peek(reader) == endOfData; }

std::string readTextField(RecordReader& reader, std::size_t width) {
  startField(reader);
  std::string text;
  if (peek(reader) == '"') {
    take(reader);
    for (int c = peek(reader); c != endOfData; c = peek(reader)) {
      take(reader);
      if (c == '"') {
        takeSeparator(reader);
        break;
      }
      if (text.size() < width) text.push_back(static_cast<char>(c));
    }
    return text;
  }
  // Unquoted: trailing spaces need no removal, since the field pads with spaces.
  bool started = false;
  for (int c = peek(reader); c != endOfData; c = peek(reader)) {
    if (c == '\r') {
      takeLineEnd(reader);
      break;
    }
    take(reader);
    if (c == ',') break;
    if (c == '\n') continue;
    if (!started && (c == ' ' || c == '\t')) continue;
    started = true;
    if (text.size() < width) text.push_back(static_cast<char>(c));
  }
  return text;
}

float readNumberField(RecordReader& reader) {
  startField(reader);
  std::string text;
  bool cut = false;
  for (int c = peek(reader); c != endOfData; c = peek(reader)) {
    if (c == '\r') {
      takeLineEnd(reader);
      break;
    }
    if (c == ' ') {
      takeSeparator(reader);
      break;
    }
    take(reader);
    if (c == ',') break;
    if (text.size() < numberTextLimit) {
      text.push_back(static_cast<char>(c));
    } else {
      cut = true;
    }
  }
  if (cut && cutInsideNumber(text)) throw RunFailure{"Number too long in data file"};
  FileNumber number = readFileNumber(text);
  if (number.overflow) throw RunFailure{"Overflow"};
  return number.value;
}
