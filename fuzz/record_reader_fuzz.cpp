// Any bytes as the data file, read by the program's record reader and by the
// reference reader that follows the reading rules byte by byte, both given
// the bytes in the same reads: the same records and table, or the same
// failure. The first byte of the input says how the bytes are delivered (its
// low six bits the largest read, 0 for whole chunks; bit 6 each read
// interrupted once; bit 7 a failing read, numbered by the second byte); the
// rest is the file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/reader_comparison.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ByteDelivery delivery;
  delivery.largestRead = control & 0x3f;
  delivery.interrupted = (control & 0x40) != 0;
  if ((control & 0x80) != 0 && !bytes.empty()) {
    delivery.failingRead = 1 + static_cast<std::uint8_t>(bytes[0]) % 16;
    bytes.remove_prefix(1);
  }
  const ReadOutcome program = readWithProgramReader(bytes, delivery);
  const ReadOutcome reference = readWithReferenceReader(bytes, delivery);
  const std::string difference = differenceBetween(program, reference);
  if (!difference.empty()) {
    std::fprintf(stderr, "the readers differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
