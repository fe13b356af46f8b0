#include "store/csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "store/file_system.h"

namespace {

bool needsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return blank(field.front()) || blank(field.back());
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Reads one row at the reading point of a CSV text, keeping count of its lines.
struct RowReading {
  CsvReader& reader;
  std::string_view text = reader.text;
  std::size_t& at = reader.at;
  int& line = reader.line;

  bool atEnd() const { return at >= text.size(); }

  // Takes the line end at the reading point: CR LF, LF or CR.
  void takeLineEnd() {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    ++at;
    ++line;
  }

  // Skips what is left of the current line, its line end included.
  void skipLine() {
    while (!atEnd() && !isLineEnd(text[at])) ++at;
    if (!atEnd()) takeLineEnd();
  }

  // A field in double quotes, the reading point on its opening quote. Returns
  // false, with row.fault set, when the text breaks the rules.
  bool quotedField(CsvRow& row, std::string& field) {
    ++at;
    for (;;) {
      if (atEnd()) {
        row.fault = "a double quote that is never closed";
        return false;
      }
      char c = text[at];
      if (c == '"') {
        if (at + 1 < text.size() && text[at + 1] == '"') {
          field += '"';
          at += 2;
          continue;
        }
        ++at;
        break;
      }
      if (isLineEnd(c)) {
        std::size_t from = at;
        takeLineEnd();
        field.append(text.substr(from, at - from));
        continue;
      }
      field += c;
      ++at;
    }
    if (!atEnd() && text[at] != ',' && !isLineEnd(text[at])) {
      row.fault = "text after a closing double quote";
      skipLine();
      return false;
    }
    return true;
  }

  // A field without quotes. Returns false, with row.fault set, when it holds
  // a double quote.
  bool plainField(CsvRow& row, std::string& field) {
    std::size_t from = at;
    while (!atEnd() && text[at] != ',' && !isLineEnd(text[at])) {
      if (text[at] == '"') {
        row.fault = "a double quote inside a field that does not begin with one";
        skipLine();
        return false;
      }
      ++at;
    }
    field.assign(text.substr(from, at - from));
    return true;
  }

  void row(CsvRow& row) {
    row.fields.clear();
    row.fault.clear();
    row.line = line;
    // The fields beyond the limit are read, to find the row's end, but not kept.
    std::string beyondLimit;
    bool overLimit = false;
    for (;;) {
      overLimit = overLimit || row.fields.size() == csvFieldLimit;
      std::string& field = overLimit ? beyondLimit : row.fields.emplace_back();
      field.clear();
      bool wellFormed = !atEnd() && text[at] == '"' ? quotedField(row, field) : plainField(row, field);
      if (!wellFormed) return;
      if (atEnd()) break;
      if (text[at] == ',') {
        ++at;
        continue;
      }
      takeLineEnd();
      break;
    }
    if (overLimit) row.fault = "more than " + std::to_string(csvFieldLimit) + " fields";
  }
};

}  // namespace

void appendCsvField(std::string& out, std::string_view field) {
  if (!needsQuotes(field)) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendCsvRow(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    appendCsvField(out, field);
  }
  out += "\r\n";
}

CsvReader csvReaderOf(std::string_view text) {
  if (text.starts_with(utf8ByteOrderMark)) text.remove_prefix(utf8ByteOrderMark.size());
  return CsvReader{text};
}

bool readCsvRow(CsvReader& reader, CsvRow& row) {
  if (reader.at >= reader.text.size()) return false;
  RowReading{reader}.row(row);
  return true;
}

int readCsvFile(const std::string& path, std::string& text) {
  text.clear();
  int fd = fileSystem.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  struct stat status;
  const bool isFile = fileSystem.fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (isFile && static_cast<std::uintmax_t>(status.st_size) > csvFileLimit) {
    fileSystem.close(fd);
    return EFBIG;
  }
  // Room for what may come, so that the text never moves while it grows; a
  // pipe's or device's room is only taken as its bytes arrive.
  text.reserve(isFile ? static_cast<std::size_t>(status.st_size) + 1 : csvFileLimit + 1);
  char buffer[65536];
  int error = 0;
  while (text.size() <= csvFileLimit) {
    const std::size_t room = csvFileLimit + 1 - text.size();
    ssize_t n = fileSystem.read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  fileSystem.close(fd);
  if (error == 0 && text.size() > csvFileLimit) error = EFBIG;
  if (error != 0) {
    text.clear();
    text.shrink_to_fit();
  }
  return error;
}

std::string csvFileErrorMessage(int error) {
  if (error == EFBIG) {
    return "larger than " + std::to_string(csvFileLimit / 1'000'000) + " MB (" + std::to_string(csvFileLimit) +
           " bytes), the most a CSV file may hold";
  }
  return std::strerror(error);
}
