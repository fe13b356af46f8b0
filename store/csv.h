#pragma once
// CSV text as RFC 4180 has it: fields separated by commas, rows ended by
// CR LF; a field in double quotes may hold commas, line ends and double
// quotes, each of these doubled. The reader also takes LF or CR alone as a
// line end, as spreadsheets of other systems write them.
//
// What the program reads as CSV comes from a file named on its command line,
// which may be anything: the file is read whole but never beyond a limit, and
// its rows are read one at a time, each with a bounded number of fields, so
// that no input can make the program hold much more than the limit.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 byte order mark, by which spreadsheets know a CSV file's text as UTF-8.
inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// The most bytes a CSV file may hold: a sheet of a full table is well under
// a megabyte, even with columns of its own.
inline constexpr std::size_t csvFileLimit = 4'000'000;

// The most fields a CSV row may hold.
inline constexpr std::size_t csvFieldLimit = 1024;

// Appends field as one CSV field: in double quotes, each double quote doubled,
// when it holds a comma, a double quote, CR or LF, or begins or ends with a
// blank (which some readers drop); as it stands otherwise.
void appendCsvField(std::string& out, std::string_view field);

// Appends fields as one CSV row: separated by commas, ended by CR LF.
void appendCsvRow(std::string& out, std::initializer_list<std::string_view> fields);

// Reads the file at path (a pipe or a device as well as a file) into text,
// never more than csvFileLimit + 1 bytes. Returns 0 or an errno value: a
// directory's is EISDIR, from its first read, and a file of more than
// csvFileLimit bytes is EFBIG, a file found so by its size left unread.
int readCsvFile(const std::string& path, std::string& text);

// Why readCsvFile failed with error, for a message after the file's name: as
// strerror has it, and for EFBIG a line that names the limit.
std::string csvFileErrorMessage(int error);

// One row of a CSV text.
struct CsvRow {
  std::vector<std::string> fields;  // quotes taken off, doubled quotes single
  int line = 0;                     // the line it begins on, from 1
  std::string fault;                // why it is no well-formed CSV; empty when it is
};

// Where reading a CSV text stands.
struct CsvReader {
  std::string_view text;
  std::size_t at = 0;  // the reading point in text
  int line = 1;        // the line of the reading point, from 1
};

// A reader of text from its start, after a byte order mark if there is one.
CsvReader csvReaderOf(std::string_view text);

// Reads the next row into row, which it replaces, and returns true; false
// at the text's end. An empty line is a row of one empty field; a line end
// at the very end adds no row. A row that breaks the quoting rules is given
// with its fault, and reading goes on at the next line; one of more than
// csvFieldLimit fields is given with its first csvFieldLimit fields and its
// fault, and reading goes on after it.
bool readCsvRow(CsvReader& reader, CsvRow& row);
