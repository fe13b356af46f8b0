/*
 * Checks the CSV reader and writer in memory, the reading of whole files, and that writing and
 * reading agree. The tests of parsing go through readCsv, which drives the reader row by row, and
 * compare fields, faults and starting lines. The file test counts the bytes that pass through the
 * replaceable fileSystem.read, which tells a file refused unread from one refused after reading.
 * The last test writes random fields and reads them back, so a change to the writer's quoting or
 * the reader's parsing has to suit the other.
 */
#include "store/csv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/file_system.h"
#include "tests/support/fixtures.h"

namespace {

using Fields = std::vector<std::string>;

struct Row {
  Fields fields;
  // The line the row starts on, counted from 1; line ends inside quotes count too.
  int line;
};

// Every row of text, read one after the other.
std::vector<CsvRow> readCsv(std::string_view text) {
  std::vector<CsvRow> rows;
  CsvReader reader = csvReaderOf(text);
  // A faulty row also makes readCsvRow return true, so it lands in the list and reading goes on.
  for (CsvRow row; readCsvRow(reader, row);) rows.push_back(row);
  return rows;
}

std::vector<Row> rowsOf(std::string_view text) {
  std::vector<Row> rows;
  for (const CsvRow& row : readCsv(text)) {
    EXPECT_EQ(row.fault, "") << "line " << row.line;
    rows.push_back({row.fields, row.line});
  }
  return rows;
}

void expectRows(std::string_view text, const std::vector<Row>& expected) {
  SCOPED_TRACE(testing::PrintToString(std::string(text)));
  std::vector<Row> rows = rowsOf(text);
  // The loop below indexes both lists, so a different count has to stop here. This leaves only
  // expectRows; the caller goes on to its next case.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].fields, expected[i].fields) << "row " << i;
    EXPECT_EQ(rows[i].line, expected[i].line) << "row " << i;
  }
}

TEST(CsvRead, RowsLineEndsAndLineNumbers) {
  // The bytes EF BB BF are dropped only at the very start of the text and kept as data elsewhere.
  // Their literals are split before b and c, which would otherwise be read as more digits of the
  // hex escape.
  const struct {
    std::string_view text;
    std::vector<Row> rows;
  } cases[] = {
      {"a,b,c\r\nd,e,f\r\n", {{{"a", "b", "c"}, 1}, {{"d", "e", "f"}, 2}}},
      {"a,b\nc,d\n", {{{"a", "b"}, 1}, {{"c", "d"}, 2}}},
      {"a,b\rc,d\r", {{{"a", "b"}, 1}, {{"c", "d"}, 2}}},
      {"a\r\nb\nc\rd", {{{"a"}, 1}, {{"b"}, 2}, {{"c"}, 3}, {{"d"}, 4}}},
      {"a,b", {{{"a", "b"}, 1}}},
      {"", {}},
      {"\r\n", {{{""}, 1}}},
      {"a\r\n\r\n\nb\r\n", {{{"a"}, 1}, {{""}, 2}, {{""}, 3}, {{"b"}, 4}}},
      {"a,\r\n,b\r\n,\r\n", {{{"a", ""}, 1}, {{"", "b"}, 2}, {{"", ""}, 3}}},
      {" a , b ", {{{" a ", " b "}, 1}}},
      {"\"\",\"\"\"\",x", {{{"", "\"", "x"}, 1}}},
      {"\"a,b\",\"say \"\"hi\"\"\"\r\n", {{{"a,b", "say \"hi\""}, 1}}},
      {"\"two\r\nlines\",x\r\n\"and\nmore\nhere\"\r\nlast",
       {{{"two\r\nlines", "x"}, 1}, {{"and\nmore\nhere"}, 3}, {{"last"}, 6}}},
      {"\xEF\xBB\xBFName,x\r\n", {{{"Name", "x"}, 1}}},
      {"a,\xEF\xBB\xBF"
       "b\r\n\xEF\xBB\xBF"
       "c",
       {{{"a",
          "\xEF\xBB\xBF"
          "b"},
         1},
        {{"\xEF\xBB\xBF"
          "c"},
         2}}},
      {"caf\xC3\xA9,\xE2\x98\xBA", {{{"caf\xC3\xA9", "\xE2\x98\xBA"}, 1}}},
  };
  for (const auto& c : cases) expectRows(c.text, c.rows);
}

TEST(CsvRead, FaultyRowsAreToldAndReadingGoesOnAtTheNextLine) {
  const struct {
    std::string_view text;
    int faultLine;
    std::string fault;
    std::vector<Row> others;  // the well-formed rows around it
  } cases[] = {
      {"a\r\n\"open,b\r\nc\r\n", 2, "a double quote that is never closed", {{{"a"}, 1}}},
      {"\"ab\"c,d\r\nnext\r\n", 1, "text after a closing double quote", {{{"next"}, 2}}},
      {"\"ab\" ,d\nnext", 1, "text after a closing double quote", {{{"next"}, 2}}},
      {"ab\"c\",d\r\nnext\r\n", 1, "a double quote inside a field that does not begin with one", {{{"next"}, 2}}},
      {"x,y\r\n\"multi\r\nline\"z\r\nnext\r\n",
       2,
       "text after a closing double quote",
       {{{"x", "y"}, 1}, {{"next"}, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    std::vector<Row> others;
    int faults = 0;
    for (const CsvRow& row : readCsv(c.text)) {
      if (row.fault.empty()) {
        others.push_back({row.fields, row.line});
        continue;
      }
      ++faults;
      EXPECT_EQ(row.line, c.faultLine);
      EXPECT_EQ(row.fault, c.fault);
    }
    // The rest of a faulty line must not come back as a second fault. A quote that is never closed
    // takes everything up to the end of the text, so the c after it is no row either.
    EXPECT_EQ(faults, 1);
    ASSERT_EQ(others.size(), c.others.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(others[i].fields, c.others[i].fields);
      EXPECT_EQ(others[i].line, c.others[i].line);
    }
  }
}

// The fields beyond the limit are not kept, but read, so that a quoted line
// end among them does not start a row.
TEST(CsvRead, RowOfMoreFieldsThanTheLimitIsAFaultAndReadingGoesOnAfterIt) {
  std::string atLimit = "a";
  for (std::size_t i = 1; i < csvFieldLimit; ++i) atLimit += ",a";
  const std::string text = atLimit + "\r\n" + atLimit + ",\"b\r\nc\"\r\nnext\r\n";
  std::vector<CsvRow> rows = readCsv(text);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].fault, "");
  EXPECT_EQ(rows[0].fields.size(), csvFieldLimit);
  EXPECT_EQ(rows[1].line, 2);
  EXPECT_EQ(rows[1].fault, "more than 1024 fields");
  EXPECT_EQ(rows[1].fields, rows[0].fields);
  EXPECT_EQ(rows[2].fault, "");
  EXPECT_EQ(rows[2].fields, Fields{"next"});
  EXPECT_EQ(rows[2].line, 4);
}

// Bytes read through the file-system calls.
std::size_t bytesRead = 0;

using CsvFile = InWorkDirectory;

// A file is read whole up to the limit and refused beyond it: a file by its
// size, unread; a pipe or a device by the one byte it gives beyond the limit.
TEST_F(CsvFile, ReadWholeUpToTheLimitAndNeverFurther) {
  // The lambda captures nothing, so it counts in the variable above. Only positive results are
  // added, since the -1 of a failed read would wrap to a huge size.
  fileSystem.read = [](int fd, void* buffer, size_t size) {
    ssize_t n = ::read(fd, buffer, size);
    if (n > 0) bytesRead += static_cast<std::size_t>(n);
    return n;
  };
  writeFile("at.csv", std::string(csvFileLimit, 'a'));
  writeFile("over.csv", std::string(csvFileLimit + 1, 'a'));
  ASSERT_EQ(mkdir("sheets", 0755), 0);
  ASSERT_EQ(mkfifo("endless.csv", 0600), 0);
  // A writer that goes on until the reader has gone.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([] {
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs its
    // own thread.
    int fd = open("endless.csv", O_WRONLY | O_CLOEXEC);
    const std::string rows(4096, '\n');
    // With SIGPIPE ignored, a write after the reader has closed its end returns -1 and ends the
    // loop instead of the process.
    while (fd >= 0 && write(fd, rows.data(), rows.size()) > 0) {
    }
    if (fd >= 0) close(fd);
  });
  const struct {
    const char* path;
    int error;
    std::size_t bytesRead;
  } cases[] = {
      {"endless.csv", EFBIG, csvFileLimit + 1}, {"at.csv", 0, csvFileLimit}, {"over.csv", EFBIG, 0},
      {"/dev/zero", EFBIG, csvFileLimit + 1},   {"sheets", EISDIR, 0},       {"missing.csv", ENOENT, 0},
  };
  for (const auto& c : cases) {
    bytesRead = 0;
    // The old content shows that a refused file leaves the text empty.
    std::string text = "left from before";
    EXPECT_EQ(readCsvFile(c.path, text), c.error) << c.path;
    EXPECT_EQ(bytesRead, c.bytesRead) << c.path;
    EXPECT_EQ(text.size(), c.error == 0 ? csvFileLimit : 0u) << c.path;
  }
  // The writer must be done before SIGPIPE gets its old handling back, or its last write could end
  // the process.
  writer.join();
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(csvFileErrorMessage(EFBIG), "larger than 4 MB (4000000 bytes), the most a CSV file may hold");
  EXPECT_EQ(csvFileErrorMessage(ENOENT), "No such file or directory");
}

// A comma, a double quote, CR, LF or blanks at either end call for quotes; a space between words
// does not. Double quotes inside are doubled, so a field of one double quote is written as four.
TEST(CsvWrite, FieldsAreQuotedOnlyWhereTheyNeedIt) {
  const struct {
    std::string_view field;
    std::string_view written;
  } cases[] = {
      {"", ""},
      {"DRUM UNIT", "DRUM UNIT"},
      {"12.50", "12.50"},
      {"=SUM(A1:A9)", "=SUM(A1:A9)"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a,b", "\"a,b\""},
      {"6\" RULER", "\"6\"\" RULER\""},
      {"\"", "\"\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"cr\ronly", "\"cr\ronly\""},
      {"lf\nonly", "\"lf\nonly\""},
      {"  lead", "\"  lead\""},
      {"trail ", "\"trail \""},
      {"\ttab", "\"\ttab\""},
      {"in side", "in side"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendCsvField(out, c.field);
    EXPECT_EQ(out, c.written) << c.field;
  }
  std::string row;
  appendCsvRow(row, {"a", "b,c", "", "d"});
  EXPECT_EQ(row, "a,\"b,c\",,d\r\n");
}

// Whatever the fields hold, a written row reads back as the same fields.
TEST(CsvWrite, WrittenRowsReadBackAsTheirFields) {
  std::mt19937 random(4180);
  // The bytes C3 and A9 are picked separately, so a field may hold half a character. EF is absent,
  // so no text can begin with the mark the reader drops.
  const std::string alphabet = "ab ,\"\r\n\t\xC3\xA9";
  // Both bounds are included, hence size() - 1. A row has at least one field, because a row of
  // none would be written as an empty line and read back as one empty field.
  std::uniform_int_distribution<std::size_t> length(0, 6), pick(0, alphabet.size() - 1), count(1, 5);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::vector<std::string>> rows(count(random));
    std::string text;
    for (auto& fields : rows) {
      fields.resize(count(random));
      for (std::string& field : fields) {
        for (std::size_t n = length(random); n > 0; --n) field += alphabet[pick(random)];
      }
      std::string line;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        appendCsvField(line, fields[i]);
      }
      text += line + "\r\n";
    }
    std::vector<CsvRow> read = readCsv(text);
    ASSERT_EQ(read.size(), rows.size()) << testing::PrintToString(text);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(read[i].fault, "");
      EXPECT_EQ(read[i].fields, rows[i]) << testing::PrintToString(text);
    }
  }
}

}  // namespace
