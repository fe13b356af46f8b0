#pragma once
// Reads the fields of data-file records one after the other from a byte
// stream, in a buffer of fixed size: no field, line or file length can make
// it hold more than that buffer and one field's width.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct RecordReader {
  int fd = -1;                // the open data file, or -1 when reading bytes
  std::string_view bytes;     // the bytes still to read when fd is -1
  std::array<char, 65536> buffer{};
  std::size_t position = 0;   // next unread byte in buffer
  std::size_t filled = 0;     // bytes held in buffer
  bool ended = false;         // no byte left, or a Ctrl-Z was met
};

// A reader of the open file fd (not closed by the reader).
void startReadingFile(RecordReader& reader, int fd);
// A reader of the given bytes, which must outlive it.
void startReadingBytes(RecordReader& reader, std::string_view bytes);

// True when no further byte can be read or the next one is Ctrl-Z.
// Throws RunFailure when the file cannot be read.
bool atEndOfData(RecordReader& reader);

// Reads a text field and returns its text cut to width (never longer).
// Throws RunFailure{"Input past end of file"} when the data ends first.
std::string readTextField(RecordReader& reader, std::size_t width);

// Reads a number field. Throws RunFailure for "Input past end of file",
// "Overflow", or a number text too long to be a number of the file.
float readNumberField(RecordReader& reader);
