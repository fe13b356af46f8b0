#include "store/csv.h"

namespace {

bool needsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return blank(field.front()) || blank(field.back());
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Reads rows from a text, keeping count of its lines.
struct CsvReader {
  std::string_view text;
  std::size_t at = 0;
  int line = 1;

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

  CsvRow row() {
    CsvRow row;
    row.line = line;
    for (;;) {
      std::string& field = row.fields.emplace_back();
      bool wellFormed = !atEnd() && text[at] == '"' ? quotedField(row, field) : plainField(row, field);
      if (!wellFormed) return row;
      if (atEnd()) return row;
      if (text[at] == ',') {
        ++at;
        continue;
      }
      takeLineEnd();
      return row;
    }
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

std::vector<CsvRow> readCsv(std::string_view text) {
  if (text.starts_with(utf8ByteOrderMark)) text.remove_prefix(utf8ByteOrderMark.size());
  CsvReader reader{text};
  std::vector<CsvRow> rows;
  while (!reader.atEnd()) rows.push_back(reader.row());
  return rows;
}
