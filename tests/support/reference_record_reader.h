#pragma once
// The data file's reading rules followed the plain way: a function call per
// byte, each field built as a string and then put into its fixed-width field.
// The program's reader (store/record_reader.h) must read every input exactly
// as this one does; the tests and the fuzz target hold it to that.

#include <array>
#include <cstddef>

#include "store/inventory_table.h"

namespace reference {

struct ByteReader {
  int fd = -1;  // the open data file
  std::array<char, 16384> buffer{};
  std::size_t position = 0;  // next unread byte in buffer
  std::size_t filled = 0;    // bytes held in buffer
  bool ended = false;        // no byte left, or a Ctrl-Z was met
};

// A reader of the open file fd (not closed by the reader), read in chunks of
// the same size as the program's reader reads.
void startReadingFile(ByteReader& reader, int fd);

// Reads records into slots 0, 1, 2, ... of table until the data ends and
// returns how many were read; a whole record beyond the last slot fails as an
// over-full file. Throws RunFailure with the reading rules' messages.
int readAllRecords(ByteReader& reader, InventoryTable& table);

}  // namespace reference
