#include "store/record_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "store/inventory_table.h"
#include "tests/support/fixtures.h"
#include "tests/support/reader_comparison.h"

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

// The next text field, read into a field of width 8.
std::string nextTextField(RecordReader& reader) {
  FixedText<8> field;
  readTextField(reader, field);
  return shown(field);
}

// Reads records as the loader does and shows them as "a|b|1|2|c|d;" each.
std::string readAll(std::string_view bytes) {
  RecordReader reader;
  startReadingBytes(reader, bytes);
  std::string out;
  while (!atEndOfData(reader)) {
    InventoryRecord r;
    readRecord(reader, r);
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
      {"character after a closing quote starts the next field", "\"AB\" 12,3,4,\"d\",\"p\"\r\n", "AB|12|3|4|d|p;"},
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
      {"NUL bytes dropped everywhere",
       bytesOf("\"A\0B\",\0\"x\",1\0"
               "2,0\0,\"\0\",p\0\r\n"),
       "AB|x|12|0||p;"},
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
      {"5", 5},        {"", 0},
      {"2.5E1", 25},   {"2.5d1", 25},
      {"1e-2", 0.01f}, {"-3", -3},
      {"+.5", 0.5f},   {"7abc", 7},
      {"abc", 0},      {"&H1F", 31},
      {"&h1f", 31},    {"&O17", 15},
      {"&o17", 15},    {"12345678", 12345678.0f},
      {"1E-50", 0},    {"3.4E38", 3.4e38f},
      {"\"5\"", 0},
  };
  for (const auto& c : cases) {
    RecordReader reader;
    std::string bytes = std::string(c.text) + ",next";
    startReadingBytes(reader, bytes);
    EXPECT_EQ(readNumberField(reader), c.value) << c.text;
    EXPECT_EQ(nextTextField(reader), "next") << c.text << ": the comma after the number is consumed";
  }
}

TEST(RecordReader, NumberEndedBySpacesTakesOneSeparator) {
  const struct {
    const char* bytes;
    const char* next;
  } cases[] = {
      {"5   ,x", "x"}, {"5  \r\nx", "x"}, {"5 7,x", "7"},  // not a separator: the 7 starts the next field
  };
  for (const auto& c : cases) {
    RecordReader reader;
    startReadingBytes(reader, c.bytes);
    EXPECT_EQ(readNumberField(reader), 5) << c.bytes;
    EXPECT_EQ(nextTextField(reader), c.next) << c.bytes;
  }
}

TEST(RecordReader, FailsWithTheRightMessage) {
  const Case cases[] = {
      {"record cut short", "\"A\",\"B\",1,2,\"d\"\r\n", "Input past end of file"},
      {"empty line after the last record", "\"A\",\"B\",1,2,\"d\",\"p\"\r\n\r\n", "Input past end of file"},
      {"spaces after the last record", "\"A\",\"B\",1,2,\"d\",\"p\"\r\n   ", "Input past end of file"},
      {"Ctrl-Z inside a record", "\"A\",\"B\",1,2\x1a,\"d\",\"p\"\r\n", "Input past end of file"},
      {"NUL bytes only where a field should be", bytesOf("\"A\",\"B\",1,2,\"d\",\0\0"), "Input past end of file"},
      {"number beyond the single range", "\"A\",\"B\",3.5E38,2,\"d\",\"p\"\r\n", "Overflow"},
      {"negative number beyond the range", "\"A\",\"B\",1,-1D39,\"d\",\"p\"\r\n", "Overflow"},
      {"a number of 100000 digits", "\"A\",\"B\"," + std::string(100000, '1') + ",2,\"d\",\"p\"\r\n", "Overflow"},
      {"an exponent of 100000 digits", "\"A\",\"B\",1E" + std::string(100000, '7') + ",2,\"d\",\"p\"\r\n", "Overflow"},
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
      // Numbers of megabytes read as their value, whatever their length.
      {"5" + std::string(4 << 20, '0') + "E-4194304", "A|B|5|2|d|p;"},
      {"." + std::string(4 << 20, '0') + "25E4194304", "A|B|0.25|2|d|p;"},
      {"1." + std::string(4 << 20, '0') + "1", "A|B|1|2|d|p;"},
      {"-" + std::string(4 << 20, '0') + "7", "A|B|-7|2|d|p;"},
      {"1E-" + std::string(4 << 20, '9'), "A|B|0|2|d|p;"},
      {"&H" + std::string(4 << 20, '0') + "1F", "A|B|31|2|d|p;"},
  };
  for (const auto& c : longNumberFields) {
    EXPECT_EQ(readAll("\"A\",\"B\"," + c.field + ",2,\"d\",\"p\"\r\n"), c.records) << c.field.substr(0, 8);
  }
  EXPECT_FAILURE(readAll(std::string(4 << 20, 'U')), "Input past end of file");
}

// The ways of delivering the file that the hostile files are read with.
const ByteDelivery deliveries[] = {
    {},                // whole chunks
    {1, false, 0},     // every byte on its own: a chunk edge everywhere
    {7, true, 0},      // short reads, each interrupted once
    {4093, false, 0},  // reads that never align with a field
    {3, false, 2},     // the second read fails
    {0, false, 1},     // the first read fails
    {0, false, 2},     // the read after the first whole chunk fails
};

// A whole first field of n bytes, a quoted filler and its comma, so that
// what follows it starts at byte n.
std::string filler(std::size_t n) {
  std::string field(n, 'f');
  field.front() = '"';
  field.replace(n - 2, 2, "\",");
  return field;
}

// The rests of records (from their second field on) to put across the
// reader's chunk edge, each of which a reader with pointers might get wrong.
const char* const recordRests[] = {
    "\"BIN1\",12345,6.5,\"DESCRIPTION\",\"PRICE\"\r\n\"A\",\"B\",1,2,\"d\",\"p\"\r\n",
    " \t \"B\" ,  1.5E+3  ,\t\n-2\t,  \t\n unquoted \n text  ,\"p\"  \r\n",
    "\"B\",&H1F,&o17,\"d\",p\r\"A\"\r\"B\"\r1\r2\r\"d\"\r\"p\"\r",
    "\"B\",1E,2e+,\"d\" x,\"p\"\r\n",
    "\"B\",1\t2,+.5D-1x,\"d\",\"p\",\"A\",\"B\",,\r\n,\"d\",\"p\"\r\n",
    "\"B\",1,2,\"d\",\"p\"\r\n\x1a\"ignored\",\"B\",1,2,\"d\",\"p\"\r\n",
    "\"B\",3.5E38,2,\"d\",\"p\"\r\n",
    "\"B\",1,2,\"d\",\"p",
    "\"B\",1,2,\"d\"\r\n",
    "\"B\",1,2,\"d\",\"p\"\r\n\r\n",
    // Fields of their full widths, the way the program writes them, with
    // every separator the rules allow after them.
    "\"BIN4\",1,2,\"DESCRIPTION OF THIRTY-ONE BYTES\",\"PRICE678\"\r\n"
    "\"PART-NUMBER-15C\",\"BIN4\",3,4,\"DESCRIPTION OF THIRTY-ONE BYTES\",\"PRICE678\"\r\n",
    "\"BIN4\"\r1\r2\r\"DESCRIPTION OF THIRTY-ONE BYTES\"\r\"PRICE678\"\r"
    "\"PART-NUMBER-15C\"\r\"BIN4\"\r3\r4\r\"DESCRIPTION OF THIRTY-ONE BYTES\"\r\"PRICE678\"\r\r\n",
    "\"BIN4\" ,1,2,\"DESCRIPTION OF THIRTY-ONE BYTES\"  ,\"PRICE678\"  \r\n"
    "  \"PART-NUMBER-15C\" x,\"BIN4\"\r\r\n3,4,\"DESCRIPTION OF THIRTY-ONE BYTES\"\n,\"PRICE678\"",
    "\"BI\"4\",1,2,\"DESCRIPTION \"OF THIRTY-ONE BYTES\",\"PRICE67\"\"\r\n",
    "\"BIN45\",1,2,\"DESCRIPTION OF THIRTY-TWO BYTES.\",\"PRICE6789\"\r\n"
    "\"PART-NUMBER-16CH\",\"BIN\",3,4,\"DESCRIPTION OF THIRTY BYTES...\",\"PRICE67\"\r\n",
    "\"BIN4X,Y\",1,2,\"DESCRIPTION OF THIRTY-ONE BYTES.X,Z\",\"PRICE678X\r\nQ\"\r\n",
    "\"BIN4\",1,2,\"DESCRIPTION OF THIRTY-ONE BYTES\",\"PRICE678\"",
    "\"BIN4\",1,2,\"DESCRIPTION OF THIRTY-ONE BYTES\",\"PRICE678\"\r",
    // Number fields at the edges of the form the program writes them in:
    // signs, zeros, seven and eight significant digits, powers of ten past
    // ten, a second point, CR after a number.
    "\"B\",-0,0.000,\"d\",\"p\"\r\n\"A\",\"B\",00012.5000,-.25,\"d\",\"p\"\r\n"
    "\"A\",\"B\",1234567,12345678,\"d\",\"p\"\r\n\"A\",\"B\",12345670,.00000000001,\"d\",\"p\"\r\n"
    "\"A\",\"B\",99999990000,-9999999,\"d\",\"p\"\r\n\"A\",\"B\",-,.,\"d\",\"p\"\r\n"
    "\"A\",\"B\",1.5.5,--5,\"d\",\"p\"\r\n\"A\",\"B\",5\r\n7\r\"d\",\"p\"\r\n",
};

// The file's bytes with NUL bytes put in after every character.
std::string withNulBytes(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string timesOver(std::string_view bytes, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bytes;
  return out;
}

struct HostileFile {
  std::string what;
  std::string bytes;
};

std::vector<HostileFile> hostileFiles() {
  const std::string record = "\"A\",\"B\",1,2,\"d\",\"p\"\r\n";
  std::vector<HostileFile> files = {
      {"the example file and an item of large and small numbers",
       std::string(exampleFile) +
           "\"CX-77          \",\"B3  \",.5,1.234568E+07,\"FUSER                          \",\"99      \"\r\n"},
      {"empty", ""},
      {"a full table", timesOver(record, tableSlots)},
      {"one record too many", timesOver(record, tableSlots + 1)},
      {"an empty line after a full table", timesOver(record, tableSlots) + "\r\n"},
      {"a record cut short after a full table", timesOver(record, tableSlots) + "\"A\",\"B\",1"},
      {"thousands of empty records", timesOver(",,,,,\r\n", 5000)},
      {"NUL bytes over several chunks", std::string(200000, '\0')},
      {"NUL bytes inside every field", withNulBytes(record + record)},
      {"NUL bytes inside full-width fields",
       withNulBytes("\"PART-NUMBER-15C\",\"BIN4\",1,2,\"DESCRIPTION OF THIRTY-ONE BYTES\",\"PRICE678\"\r\n")},
      {"spaces over several chunks", std::string(200000, ' ')},
      {"line ends over several chunks", timesOver("\r\n", 100000)},
      {"an unclosed quote of megabytes", "\"" + std::string(3 << 20, 'q')},
      {"a number of megabytes", "\"A\",\"B\"," + std::string(3 << 20, '7') + ",2,\"d\",\"p\"\r\n"},
      {"a number of megabytes with its exponent at the end",
       "\"A\",\"B\",." + std::string(3 << 20, '0') + "5E3145730,2,\"d\",\"p\"\r\n"},
      {"megabytes of tabs and line feeds before a number",
       "\"A\",\"B\"," + timesOver("\t\n", 1 << 20) + "42,2,\"d\",\"p\"\r\n"},
      {"an unquoted text of megabytes", "\"A\",\"B\",1,2," + std::string(3 << 20, 'u') + ",\"p\"\r\n"},
      {"Ctrl-Z after megabytes", std::string(3 << 20, ' ') + "\x1a"},
  };
  for (const char* rest : recordRests) {
    for (std::size_t back = 0; back <= 5; ++back) {
      files.push_back({"chunk edge " + std::to_string(back) + " bytes into [" + std::string(rest).substr(0, 20) + "]",
                       filler(recordChunkSize - back) + rest});
    }
    files.push_back(
        {std::string("on its own: [") + std::string(rest).substr(0, 20) + "]", "\"A\"," + std::string(rest)});
  }
  // NUL bytes and a Ctrl-Z exactly where a chunk ends and the next begins.
  files.push_back({"NUL bytes up to the chunk edge",
                   filler(recordChunkSize - 10) + std::string(10, '\0') + "\"B\",1,2,\"d\",\"p\"\r\n"});
  files.push_back(
      {"a chunk of NUL bytes only", filler(100) + std::string(recordChunkSize, '\0') + "\"B\",1,2,\"d\",\"p\"\r\n"});
  files.push_back({"Ctrl-Z as the first byte of a chunk", filler(recordChunkSize) + "\x1a\"B\",1,2,\"d\",\"p\"\r\n"});
  files.push_back({"Ctrl-Z as the last byte of a chunk",
                   timesOver(record, 10) + filler(recordChunkSize - 1 - 10 * record.size()) + "\x1a" + record});
  return files;
}

// The program's reader gives what the reading rules give on every hostile
// file, delivered in every way: the same records and table, or the same
// failure.
TEST(RecordReader, ReadsHostileFilesAsTheReadingRulesDo) {
  for (const HostileFile& file : hostileFiles()) {
    for (const ByteDelivery& delivery : deliveries) {
      // Byte by byte only where it is quick.
      if (delivery.largestRead == 1 && file.bytes.size() > 300000) continue;
      const ReadOutcome program = readWithProgramReader(file.bytes, delivery);
      const ReadOutcome reference = readWithReferenceReader(file.bytes, delivery);
      EXPECT_EQ(differenceBetween(program, reference), "")
          << file.what << ", reads of at most " << delivery.largestRead << ", failing read " << delivery.failingRead;
    }
  }
}

// The comparison itself sees a difference in any field, in the count and in
// the failure.
TEST(RecordReader, ComparisonSeesEveryDifference) {
  const ByteDelivery whole{};
  const std::string file = "\"A\",\"B\",1,2,\"d\",\"p\"\r\n";
  const ReadOutcome base = readWithReferenceReader(file, whole);
  ASSERT_EQ(base.failure, "");
  ASSERT_EQ(base.records, 1);
  const char* const changed[] = {
      "\"a\",\"B\",1,2,\"d\",\"p\"\r\n",
      "\"A\",\"b\",1,2,\"d\",\"p\"\r\n",
      "\"A\",\"B\",9,2,\"d\",\"p\"\r\n",
      "\"A\",\"B\",1,9,\"d\",\"p\"\r\n",
      "\"A\",\"B\",1,2,\"D\",\"p\"\r\n",
      "\"A\",\"B\",1,2,\"d\",\"P\"\r\n",
      "\"A\",\"B\",1,2,\"d\",\"p\"\r\n\"A\",\"B\",1,2,\"d\",\"p\"\r\n",
      "\"A\",\"B\",1,2,\"d\"\r\n",
  };
  for (const char* other : changed) {
    EXPECT_NE(differenceBetween(readWithProgramReader(other, whole), base), "") << other;
  }
  EXPECT_EQ(differenceBetween(readWithProgramReader(file, whole), base), "");
}

}  // namespace
