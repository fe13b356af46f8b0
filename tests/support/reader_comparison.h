#pragma once
// Reads the same bytes with the program's record reader and with the
// reference reader, delivered in the same way to both, and tells where their
// results differ: the equivalence that the tests and the fuzz target check.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "store/inventory_table.h"

// How the bytes reach a reader: through the file-system seam, at most
// largestRead bytes per read (0: as many as the reader asks for), with every
// read interrupted once (EINTR) first when interrupted is set, and the read
// numbered failingRead (from 1; 0: none) failing with EIO.
struct ByteDelivery {
  std::size_t largestRead = 0;
  bool interrupted = false;
  int failingRead = 0;
};

// What a reading gives: the failure's message (empty when none), the records
// read and the table, which starts filled with a pattern of its own.
struct ReadOutcome {
  std::string failure;
  int records = 0;
  std::unique_ptr<InventoryTable> table;
};

ReadOutcome readWithProgramReader(std::string_view bytes, ByteDelivery delivery);
ReadOutcome readWithReferenceReader(std::string_view bytes, ByteDelivery delivery);

// Empty when both outcomes are the same (a failed reading's table is not
// looked at, since a load that fails keeps nothing of it), else the first
// difference in words.
std::string differenceBetween(const ReadOutcome& program, const ReadOutcome& reference);
