#include "store/csv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

struct Row {
  Fields fields;
  int line;
};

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
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].fields, expected[i].fields) << "row " << i;
    EXPECT_EQ(rows[i].line, expected[i].line) << "row " << i;
  }
}

TEST(CsvRead, RowsLineEndsAndLineNumbers) {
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
    EXPECT_EQ(faults, 1);
    ASSERT_EQ(others.size(), c.others.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(others[i].fields, c.others[i].fields);
      EXPECT_EQ(others[i].line, c.others[i].line);
    }
  }
}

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
  const std::string alphabet = "ab ,\"\r\n\t\xC3\xA9";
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
