#include "store/record_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "store/inventory_table.h"
#include "store/record_reader.h"
#include "tests/support/fixtures.h"

namespace {

// The line writeRecordLine makes of record.
std::string lineOf(const InventoryRecord& record) {
  char line[longestRecordLine];
  return std::string(line, writeRecordLine(line, record));
}

TEST(RecordFormat, WritesTheSixFieldsOfARecordAsOneLine) {
  const struct {
    const char* what;
    InventoryRecord record;
    std::string line;
  } cases[] = {
      {"an item of the example file", itemRecord("AB-1234", "A12", 5, 10, "12.50", "DRUM UNIT"),
       "\"AB-1234        \",\"A12 \",5,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"},
      {"numbers in their file form", itemRecord("P", "B", 12345678, -0.05f, "", ""),
       "\"P              \",\"B   \",1.234568E+07,-.05,\"" + std::string(31, ' ') + "\",\"        \"\r\n"},
      {"double quotes as apostrophes, commas kept", itemRecord("\"Q\"", "\"", 0, 0.5f, "1,50\"", "6\" RULER, \"BIG\""),
       "\"'Q'            \",\"'   \",0,.5,\"6' RULER, 'BIG'                \",\"1,50'   \"\r\n"},
      {"a slot never written: its zero bytes inside the quotes", InventoryRecord{},
       "\"" + std::string(15, '\0') + "\",\"" + std::string(4, '\0') + "\",0,0,\"" + std::string(31, '\0') + "\",\"" +
           std::string(8, '\0') + "\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(lineOf(c.record), c.line) << c.what;
}

// Writing into a buffer of exactly longestRecordLine bytes is safe for every
// record, and the longest records fill it.
TEST(RecordFormat, NoLineIsLongerThanTheBound) {
  const std::string full(31, 'W');
  InventoryRecord widest = itemRecord(full, full, -1.234568e7f, -1.401298e-45f, full, full);
  EXPECT_EQ(lineOf(widest).size(), longestRecordLine);

  // Numbers of every size and sign, sampled over the bit patterns of the
  // finite floats.
  std::size_t longest = 0;
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 0x10001) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(value)) continue;
    widest.have = value;
    widest.want = value;
    const std::size_t size = lineOf(widest).size();
    ASSERT_LE(size, longestRecordLine) << "value " << value;
    if (size > longest) longest = size;
  }
  EXPECT_EQ(longest, longestRecordLine);
}

// What the writer writes, the reader reads back as the same record: written
// again, it gives the same line.
TEST(RecordFormat, TheReaderReadsBackWhatTheWriterWrites) {
  resetProgramState();
  fillEveryKindOfItem(300);
  std::string bytes;
  std::vector<std::string> lines;
  for (int slot = 1; slot <= program.itemCount; ++slot) {
    lines.push_back(lineOf(program.table[slot]));
    bytes += lines.back();
  }
  bytes += endOfDataMark;
  bytes += "\"ignored after the end of the data\"";

  RecordReader reader;
  startReadingBytes(reader, bytes);
  for (const std::string& line : lines) {
    ASSERT_FALSE(atEndOfData(reader));
    InventoryRecord record;
    readRecord(reader, record);
    EXPECT_EQ(lineOf(record), line);
  }
  EXPECT_TRUE(atEndOfData(reader));
}

}  // namespace
