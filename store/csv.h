#pragma once
// CSV text as RFC 4180 has it: fields separated by commas, rows ended by
// CR LF; a field in double quotes may hold commas, line ends and double
// quotes, each of these doubled. The reader also takes LF or CR alone as a
// line end, as spreadsheets of other systems write them.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 byte order mark, by which spreadsheets know a CSV file's text as UTF-8.
inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Appends field as one CSV field: in double quotes, each double quote doubled,
// when it holds a comma, a double quote, CR or LF, or begins or ends with a
// blank (which some readers drop); as it stands otherwise.
void appendCsvField(std::string& out, std::string_view field);

// Appends fields as one CSV row: separated by commas, ended by CR LF.
void appendCsvRow(std::string& out, std::initializer_list<std::string_view> fields);

// One row of a CSV text.
struct CsvRow {
  std::vector<std::string> fields;  // quotes taken off, doubled quotes single
  int line = 0;                     // the line it begins on, from 1
  std::string fault;                // why it is no well-formed CSV; empty when it is
};

// Splits text into its rows, after a byte order mark at its start if there
// is one. An empty line is a row of one empty field; a line end at the very
// end adds no row. A row that breaks the quoting rules is given with its
// fault, and reading goes on at the next line.
std::vector<CsvRow> readCsv(std::string_view text);
