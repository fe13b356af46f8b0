/*
 * Builds an .xlsx workbook of one sheet wholly in memory. Rows are first turned into sheet XML one
 * at a time by appendXlsxRow, with text going through xlsxText; xlsxWorkbook then wraps them with
 * the fixed parts of the package and has minizip compress everything into a MemoryFile. The parts
 * refer to one another by path, relationship id and style index, so a change to one of these must
 * be made in each part that uses it. Rows must be appended before xlsxWorkbook is called, since it
 * reads the sheet as it then stands.
 */
#include "store/xlsx.h"

#include <minizip/zip.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr std::string_view xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr std::string_view mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace of the workbook's r:id and as the start of each relationship type,
// which appends "/styles" and the like.
constexpr std::string_view relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The style of a text cell: the built-in number format 49, "@".
constexpr int textStyle = 1;

// "A", "B", ... "Z", "AA", ...: the name of the column numbered from 0.
std::string columnLetters(int column) {
  std::string letters;
  // Letters are digits 1 to 26 with no zero, hence the 1 taken off before each division. Column 27
  // becomes 28: 27 % 26 gives "B", 27 / 26 leaves 1, which gives "A", so "AB".
  for (++column; column > 0; column = (column - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  }
  return letters;
}

// The escape Excel writes for a character XML cannot hold: "_x000D_".
std::string escaped(unsigned code) {
  char text[16];
  std::snprintf(text, sizeof text, "_x%04X_", code);
  return text;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The zip file being written, in memory, through minizip's file functions.
struct MemoryFile {
  std::string bytes;
  // Where the next read or write starts; a seek may put it past the end of bytes.
  std::size_t at = 0;
};

// The stream is the MemoryFile itself, handed in as opaque; the file name plays no part.
voidpf ZCALLBACK openMemory(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  // Past the end this is 0, where the plain unsigned subtraction would wrap round to a huge count.
  const std::size_t left = file->at < file->bytes.size() ? file->bytes.size() - file->at : 0;
  const std::size_t n = size < left ? size : left;
  std::memcpy(buffer, file->bytes.data() + file->at, n);
  file->at += n;
  return static_cast<uLong>(n);
}

uLong ZCALLBACK writeMemory(voidpf, voidpf stream, const void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  try {
    // Grows only for what reaches past the end: minizip seeks back to fill in an entry's checksum
    // and sizes, and those bytes must be overwritten in place.
    if (file->bytes.size() < file->at + size) file->bytes.resize(file->at + size);
  } catch (const std::bad_alloc&) {
    // An exception must not pass through minizip's C code; the short count tells it that the write
    // failed.
    return 0;
  }
  std::memcpy(file->bytes.data() + file->at, buffer, size);
  file->at += size;
  return size;
}

long ZCALLBACK tellMemory(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryFile*>(stream)->at); }

long ZCALLBACK seekMemory(voidpf, voidpf stream, uLong offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  std::size_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = file->at;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = file->bytes.size();
      break;
    default:
      return -1;
  }
  file->at = base + offset;
  return 0;
}

// Nothing to release: the MemoryFile belongs to xlsxWorkbook, which takes the bytes after the
// close.
int ZCALLBACK closeMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// Adds the part name holding content to zip; false when minizip fails.
bool addPart(zipFile zip, const char* name, std::string_view content) {
  zip_fileinfo info{};
  // A fixed date, 1 January 1980 (month 0 is January), the earliest a zip entry can hold, keeps
  // the time of writing out of the file.
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;
  if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_COMPRESSION) !=
      ZIP_OK) {
    return false;
  }
  const bool written = zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK;
  // The entry is closed even when writing it failed, so the close stands before written in the
  // condition.
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

// The Override names must match the names xlsxWorkbook gives the parts, with a leading slash; both
// .rels parts are covered by the Default for their extension.
std::string contentTypes() {
  return std::string(xmlDeclaration) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "</Types>";
}

std::string packageRelationships() {
  return std::string(xmlDeclaration) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
         std::string(relationships) + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

std::string workbook(std::string_view sheetName) {
  return std::string(xmlDeclaration) + "<workbook xmlns=\"" + std::string(mainNamespace) + "\" xmlns:r=\"" +
         std::string(relationships) + "\"><sheets><sheet name=\"" + xlsxText(sheetName) +
         "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// Targets are relative to the xl folder, where the workbook lies. rId1 is the id that the sheet
// element in workbook() refers to.
std::string workbookRelationships() {
  return std::string(xmlDeclaration) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
         std::string(relationships) +
         "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" +
         std::string(relationships) + "/styles\" Target=\"styles.xml\"/></Relationships>";
}

// The general style, 0, and the text style, 1.
std::string styles() {
  return std::string(xmlDeclaration) + "<styleSheet xmlns=\"" + std::string(mainNamespace) +
         "\">"
         "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

std::string worksheet(const XlsxSheet& sheet, std::span<const CellKind> columns) {
  std::string xml = std::string(xmlDeclaration) + "<worksheet xmlns=\"" + std::string(mainNamespace) + "\">";
  // The format does not allow an empty cols element, and wants cols ahead of sheetData.
  if (!columns.empty()) {
    xml += "<cols>";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      // The style on a text column also covers its cells below the written rows, so that what is
      // typed there stays text.
      xml += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"" +
             (columns[i] == CellKind::text ? "16" : "8") + "\"" +
             (columns[i] == CellKind::text ? " style=\"" + std::to_string(textStyle) + "\"" : "") + "/>";
    }
    xml += "</cols>";
  }
  // The rows go in as they are, their text having been escaped when appended.
  return xml + "<sheetData>" + sheet.rowsXml + "</sheetData></worksheet>";
}

}  // namespace

// Expects UTF-8 and gives XML fit for element text and for a double-quoted attribute, such as the
// sheet's name.
std::string xlsxText(std::string_view text) {
  std::string xml;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      xml += "&gt;";
    } else if (c == '"') {
      // A carriage return is escaped too, since an XML parser would turn a bare one into a
      // newline.
      xml += "&quot;";
    } else if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
      xml += escaped(byte);
    } else if (c == '_' && i + 6 < text.size() && text[i + 1] == 'x' && isHexDigit(text[i + 2]) &&
               isHexDigit(text[i + 3]) && isHexDigit(text[i + 4]) && isHexDigit(text[i + 5]) && text[i + 6] == '_') {
      // Text that already looks like an escape would be decoded by the reader: "_x0041_" would
      // show as "A". Escaping its first underscore gives "_x005F_x0041_", which reads back as the
      // original text.
      xml += escaped('_');
    } else if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
      // U+FFFE and U+FFFF, in UTF-8 EF BF BE and EF BF BF, are barred from XML. The two further
      // bytes are skipped here, the first by the loop.
      xml += escaped(static_cast<unsigned char>(text[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
      i += 2;
    } else {
      xml += c;
    }
  }
  return xml;
}

// Cells fill the columns from A on without gaps; the second cell of row 3 gets the reference "B3".
void appendXlsxRow(XlsxSheet& sheet, std::initializer_list<XlsxCell> cells) {
  const std::string row = std::to_string(++sheet.rows);
  sheet.rowsXml += "<row r=\"" + row + "\">";
  int column = 0;
  for (const XlsxCell& cell : cells) {
    const std::string reference = columnLetters(column++) + row;
    switch (cell.kind) {
      case CellKind::text:
        // The text is kept in the cell itself, so no shared strings part is needed; xml:space
        // keeps spaces at its ends.
        sheet.rowsXml += "<c r=\"" + reference + "\" s=\"" + std::to_string(textStyle) +
                         "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + xlsxText(cell.value) + "</t></is></c>";
        break;
      case CellKind::number:
        // The value is not escaped, so the caller must pass a number already written as the format
        // has it.
        sheet.rowsXml += "<c r=\"" + reference + "\"><v>" + std::string(cell.value) + "</v></c>";
        break;
    }
  }
  sheet.rowsXml += "</row>";
}

std::string xlsxWorkbook(const XlsxSheet& sheet, std::string_view sheetName, std::span<const CellKind> columns) {
  MemoryFile file;
  zlib_filefunc_def functions{openMemory, readMemory,  writeMemory, tellMemory,
                              seekMemory, closeMemory, memoryError, &file};
  zipFile zip = zipOpen2("workbook.xlsx", APPEND_STATUS_CREATE, nullptr, &functions);
  if (zip == nullptr) throw std::bad_alloc();
  // Stops at the first part that fails.
  const bool written =
      addPart(zip, "[Content_Types].xml", contentTypes()) && addPart(zip, "_rels/.rels", packageRelationships()) &&
      addPart(zip, "xl/workbook.xml", workbook(sheetName)) &&
      addPart(zip, "xl/_rels/workbook.xml.rels", workbookRelationships()) && addPart(zip, "xl/styles.xml", styles()) &&
      addPart(zip, "xl/worksheets/sheet1.xml", worksheet(sheet, columns));
  // Called even after a failure, as it frees what minizip holds. It also writes the zip's central
  // directory, so the bytes are complete only after it.
  const bool closed = zipClose(zip, nullptr) == ZIP_OK;
  // Memory is all that writing into memory can run out of.
  if (!written || !closed) throw std::bad_alloc();
  // A member of a local is not moved of itself on return; without std::move the whole workbook
  // would be copied.
  return std::move(file.bytes);
}
