#include "store/record_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

// A field as the table holds it, trailing padding left out for reading ease.
template <std::size_t N>
std::string shown(const FixedText<N>& field) {
  std::string text = field.str();
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string shown(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Reads records as the loader does and shows them as "a|b|1|2|c|d;" each.
std::string readAll(std::string_view bytes) {
  RecordReader reader;
  startReadingBytes(reader, bytes);
  std::string out;
  while (!atEndOfData(reader)) {
    InventoryRecord r;
    r.partNumber = readTextField(reader, partNumberWidth);
    r.bin = readTextField(reader, binWidth);
    r.have = readNumberField(reader);
    r.want = readNumberField(reader);
    r.description = readTextField(reader, descriptionWidth);
    r.price = readTextField(reader, priceWidth);
    out += shown(r.partNumber) + "|" + shown(r.bin) + "|" + shown(r.have) + "|" + shown(r.want) + "|" +
           shown(r.description) + "|" + shown(r.price) + ";";
  }
  return out;
}

// The bytes of a literal that holds NUL bytes.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct Case {
  const char* what;
  std::string bytes;
  std::string records;
};

TEST(RecordReader, ReadsFieldsByEveryRule) {
  const Case cases[] = {
      {"quoted, one record per line", "\"AB-1234\",\"A12\",5,10,\"DRUM UNIT\",\"12.50\"\r\n",
       "AB-1234|A12|5|10|DRUM UNIT|12.50;"},
      {"commas, CR and LF inside quotes", "\"A,B\r\nC\",\"x\",1,2,\"d, e\",\"p\"\r\n", "A,B\r\nC|x|1|2|d, e|p;"},
      {"quoted text cut to its width", "\"ABCDEFGHIJKLMNOPQRST\",\"BIN12\",1,2,\"d\",\"123456789\"\r\n",
       "ABCDEFGHIJKLMNO|BIN1|1|2|d|12345678;"},
      {"spaces before fields and after quotes", "  \"A\"  , \"B\" ,  1 ,  2  , \"d\"   ,\"p\"  \r\n", "A|B|1|2|d|p;"},
      {"unquoted texts trimmed, LF inside dropped", "  AB 12  ,\tB1 ,5,10,\n des\ncr  ,7\r\n",
       "AB 12|B1|5|10|descr|7;"},
      {"unquoted tab kept inside", "A\tB,x,1,2,d,p\r\n", "A\tB|x|1|2|d|p;"},
      {"character after a closing quote starts the next field", "\"AB\" 12,3,4,\"d\",\"p\"\r\n",
       "AB|12|3|4|d|p;"},
      {"comma then line end is an empty field", "\"A\",\"B\",1,\r\n\"d\",\"p\"\r\n", "A|B|1|0|d|p;"},
      {"empty text and number fields", ",,,,,\r\n", "||0|0||;"},
      {"record broken over lines", "\"A\",\"B\",1\r\n2,\"d\"\r\n\"p\"\r\n", "A|B|1|2|d|p;"},
      {"two records on one line", "\"A\",\"B\",1,2,\"d\",\"p\",\"C\",\"D\",3,4,\"e\",\"q\"\r\n",
       "A|B|1|2|d|p;C|D|3|4|e|q;"},
      {"CR without LF ends a field", "\"A\",\"B\",1\r2\r\"d\",\"p\"\r", "A|B|1|2|d|p;"},
      {"last line without line end", "\"A\",\"B\",1,2,\"d\",\"p\"", "A|B|1|2|d|p;"},
      {"unclosed quote ends with the data", "\"A\",\"B\",1,2,\"d\",\"p", "A|B|1|2|d|p;"},
      {"Ctrl-Z after the last line", "\"A\",\"B\",1,2,\"d\",\"p\"\r\n\x1a", "A|B|1|2|d|p;"},
      {"bytes after Ctrl-Z never read", "\"A\",\"B\",1,2,\"d\",\"p\"\r\n\x1a\"C\",garbage", "A|B|1|2|d|p;"},
      {"only Ctrl-Z", "\x1a\"A\",\"B\",1,2,\"d\",\"p\"\r\n", ""},
      {"empty data", "", ""},
      {"NUL bytes dropped everywhere", bytesOf("\"A\0B\",\0\"x\",1\0" "2,0\0,\"\0\",p\0\r\n"), "AB|x|12|0||p;"},
      {"control bytes and escapes kept in texts", "\"\x1b[2J\x07\",\"\x01\",1,2,\"\x1b]0;t\x07\",\"\x7f\"\r\n",
       "\x1b[2J\x07|\x01|1|2|\x1b]0;t\x07|\x7f;"},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.bytes), c.records) << c.what;
}

TEST(RecordReader, ReadsNumberFields) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"5", 5},         {"", 0},           {"2.5E1", 25},     {"2.5d1", 25},      {"1e-2", 0.01f},
      {"-3", -3},       {"+.5", 0.5f},     {"7abc", 7},       {"abc", 0},         {"&H1F", 31},
      {"&h1f", 31},     {"&O17", 15},      {"&o17", 15},      {"12345678", 12345678.0f},
      {"1E-50", 0},     {"3.4E38", 3.4e38f}, {"\"5\"", 0},
  };
  for (const auto& c : cases) {
    RecordReader reader;
    std::string bytes = std::string(c.text) + ",next";
    startReadingBytes(reader, bytes);
    EXPECT_EQ(readNumberField(reader), c.value) << c.text;
    EXPECT_EQ(readTextField(reader, 8), "next") << c.text << ": the comma after the number is consumed";
  }
}

TEST(RecordReader, NumberEndedBySpacesTakesOneSeparator) {
  const struct {
    const char* bytes;
    const char* next;
  } cases[] = {
      {"5   ,x", "x"},
      {"5  \r\nx", "x"},
      {"5 7,x", "7"},  // not a separator: the 7 starts the next field
  };
  for (const auto& c : cases) {
    RecordReader reader;
    startReadingBytes(reader, c.bytes);
    EXPECT_EQ(readNumberField(reader), 5) << c.bytes;
    EXPECT_EQ(readTextField(reader, 8), c.next) << c.bytes;
  }
}

TEST(RecordReader, FailsWithTheRightMessage) {
  const Case cases[] = {
      {"record cut short", "\"A\",\"B\",1,2,\"d\"\r\n", "Input past end of file"},
      {"empty line after the last record", "\"A\",\"B\",1,2,\"d\",\"p\"\r\n\r\n", "Input past end of file"},
      {"spaces after the last record", "\"A\",\"B\",1,2,\"d\",\"p\"\r\n   ", "Input past end of file"},
      {"Ctrl-Z inside a record", "\"A\",\"B\",1,2\x1a,\"d\",\"p\"\r\n", "Input past end of file"},
      {"NUL bytes only where a field should be", bytesOf("\"A\",\"B\",1,2,\"d\",\0\0"),
       "Input past end of file"},
      {"number beyond the single range", "\"A\",\"B\",3.5E38,2,\"d\",\"p\"\r\n", "Overflow"},
      {"negative number beyond the range", "\"A\",\"B\",1,-1D39,\"d\",\"p\"\r\n", "Overflow"},
      {"a number too long to hold", "\"A\",\"B\"," + std::string(100000, '1') + ",2,\"d\",\"p\"\r\n",
       "Number too long in data file"},
  };
  for (const Case& c : cases) EXPECT_FAILURE(readAll(c.bytes), c.records) << c.what;
}

TEST(RecordReader, LongTextsLoadWithinTheirWidth) {
  // Megabytes in a field without a line end: only the field's width is kept.
  std::string longQuoted = "\"" + std::string(4 << 20, 'Q') + "\",\"B\",1,2,\"d\",\"p\"\r\n";
  EXPECT_EQ(readAll(longQuoted), "QQQQQQQQQQQQQQQ|B|1|2|d|p;");
  // A long number field whose number ends early reads as that number.
  const struct {
    std::string field;
    const char* records;
  } longNumberFields[] = {
      {std::string(4 << 20, 'x'), "A|B|0|2|d|p;"},
      {"5" + std::string(4 << 20, 'a'), "A|B|5|2|d|p;"},
      {"&H1F" + std::string(4 << 20, 'G'), "A|B|31|2|d|p;"},
      {"-2.5E1" + std::string(4 << 20, 'E'), "A|B|-25|2|d|p;"},
  };
  for (const auto& c : longNumberFields) {
    EXPECT_EQ(readAll("\"A\",\"B\"," + c.field + ",2,\"d\",\"p\"\r\n"), c.records) << c.field.substr(0, 8);
  }
  EXPECT_FAILURE(readAll(std::string(4 << 20, 'U')), "Input past end of file");
}

}  // namespace
