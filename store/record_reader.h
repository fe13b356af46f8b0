#pragma once
// Reads data-file records from a byte stream, a chunk of fixed size at a
// time, straight into the table's fixed-width fields: no field, line or file
// length can make it hold more than one chunk. Each chunk is cut at a Ctrl-Z
// and loses its NUL bytes as it comes in, so the fields are parsed from
// clean bytes with a pointer pair. The writing side, with the end-of-data
// byte, is store/record_format.h.

#include <cstddef>
#include <memory>
#include <string_view>

#include "store/inventory_table.h"

inline constexpr std::size_t recordChunkSize = 16384;

struct RecordReader {
  int fd = -1;             // the open data file, or -1 when reading bytes
  std::string_view bytes;  // the bytes still to read when fd is -1
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(recordChunkSize);
  const char* next = nullptr;  // the chunk's unread bytes, up to end
  const char* end = nullptr;
  bool ended = false;  // nothing more comes: the source's end, or a Ctrl-Z
};

// A reader of the open file fd (not closed by the reader).
void startReadingFile(RecordReader& reader, int fd);

// True when no further byte can be read or the next one is Ctrl-Z.
// Throws RunFailure when the file cannot be read.
bool atEndOfData(RecordReader& reader);

// Reads a text field into the width bytes at field, cut to the width or
// padded with spaces. Throws RunFailure{"Input past end of file"} when the
// data ends first.
void readTextField(RecordReader& reader, char* field, std::size_t width);

template <std::size_t N>
void readTextField(RecordReader& reader, FixedText<N>& field) {
  readTextField(reader, field.bytes.data(), N);
}

// Reads a number field. Throws RunFailure for "Input past end of file" or
// "Overflow".
float readNumberField(RecordReader& reader);

// Reads the six fields of one record, in the record's order.
void readRecord(RecordReader& reader, InventoryRecord& record);

// Reads records into slots 0, 1, 2, ... of table until the data ends and
// returns how many were read. A whole record beyond the last slot fails the
// read as an over-full file. Throws RunFailure.
int readAllRecords(RecordReader& reader, InventoryTable& table);

// For tests, fuzzing and benchmarks only.

// A reader of the given bytes, which must outlive it.
void startReadingBytes(RecordReader& reader, std::string_view bytes);
