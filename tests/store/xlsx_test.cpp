// The workbook of one sheet: its zip parts, its cells' XML, and the texts
// that XML cannot hold as they stand.

#include "store/xlsx.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/zip_entries.h"

namespace {

// Each row gives a text and what xlsxText must make of it. An escape is "_x", four hex digits and
// "_". The underscore that would begin one is itself escaped: "_x0041_" becomes "_x005F_x0041_",
// since a reader would otherwise take it for the letter A. In "__x0041_" only the second
// underscore begins an escape, so the first stays. The carriage return is escaped because an XML
// parser turns CR LF into a bare LF.
TEST(Xlsx, TextsAsACellsXmlHoldsThem) {
  const struct {
    std::string text;
    std::string xml;
  } cases[] = {
      {"DRUM UNIT", "DRUM UNIT"},
      {"A&B <C> \"D\"", "A&amp;B &lt;C&gt; &quot;D&quot;"},
      {"\xC3\xA9\xE2\x98\xBA", "\xC3\xA9\xE2\x98\xBA"},
      {"tab\tand\nLF", "tab\tand\nLF"},
      {"CR\r\nLF", "CR_x000D_\nLF"},
      {std::string("\x01\x1b\x7f", 3), "_x0001__x001B__x007F_"},
      {std::string("N\0L", 3), "N_x0000_L"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "_xFFFE__xFFFF_\xEF\xBF\xBD"},
      // An escape written as text stays text; anything else with "_x" is as it stands.
      {"_x0041_", "_x005F_x0041_"},
      {"A_x00e9_B", "A_x005F_x00e9_B"},
      {"_x004_", "_x004_"},
      {"_xZZZZ_", "_xZZZZ_"},
      {"_x0041", "_x0041"},
      {"__x0041_", "__x005F_x0041_"},
  };
  for (const auto& c : cases) EXPECT_EQ(xlsxText(c.text), c.xml) << c.text;
}

// The workbook is read back from a file with a relative name, so the test needs a current
// directory of its own.
class XlsxWorkbook : public InWorkDirectory {};

TEST_F(XlsxWorkbook, OneSheetOfTextAndNumberCells) {
  XlsxSheet sheet;
  appendXlsxRow(sheet, {{CellKind::text, "Part number"}, {CellKind::text, "Have"}});
  // The leading blank and zeros would be lost if the cell were read as a number or its blanks
  // trimmed.
  appendXlsxRow(sheet, {{CellKind::text, " 00123"}, {CellKind::number, "-0.5"}});
  const CellKind columns[] = {CellKind::text, CellKind::number};
  const std::string bytes = xlsxWorkbook(sheet, "Parts & more", columns);
  // Nothing that differs from call to call may get into the bytes.
  EXPECT_EQ(xlsxWorkbook(sheet, "Parts & more", columns), bytes) << "the same sheet, the same bytes";
  writeFile("book.xlsx", bytes);

  std::map<std::string, std::string> parts = zipEntries("book.xlsx");
  // The names are gathered before the lookups with [] below, which would add an empty entry for a
  // part that is absent.
  std::set<std::string> names;
  for (const auto& [name, content] : parts) {
    names.insert(name);
    EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u) << name;
  }
  // Comparing whole sets makes an extra part fail as well as an absent one.
  EXPECT_EQ(names, (std::set<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                          "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"}));
  for (const char* part : {"/xl/workbook.xml", "/xl/worksheets/sheet1.xml", "/xl/styles.xml"}) {
    EXPECT_NE(parts["[Content_Types].xml"].find(std::string("PartName=\"") + part + "\""), std::string::npos) << part;
  }
  EXPECT_NE(parts["xl/workbook.xml"].find("<sheet name=\"Parts &amp; more\" sheetId=\"1\" r:id=\"rId1\"/>"),
            std::string::npos);
  // Text cells are inline strings in the text format (style 1, "@"), and
  // so is the text column for what is typed into it later.
  EXPECT_NE(parts["xl/styles.xml"].find("<xf numFmtId=\"49\""), std::string::npos);
  // The reference stays good while further parts are looked up, as a std::map does not move its
  // entries.
  const std::string& worksheet = parts["xl/worksheets/sheet1.xml"];
  EXPECT_NE(worksheet.find("<cols><col min=\"1\" max=\"1\" width=\"16\" style=\"1\"/>"
                           "<col min=\"2\" max=\"2\" width=\"8\"/></cols>"),
            std::string::npos)
      << worksheet;
  // B1 is text although its column is a number column: the kind of the cell decides its XML. B2, a
  // number, has neither style nor type and holds its digits as given.
  EXPECT_NE(worksheet.find("<sheetData>"
                           "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Part "
                           "number</t></is></c><c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t "
                           "xml:space=\"preserve\">Have</t></is></c></row>"
                           "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> "
                           "00123</t></is></c><c r=\"B2\"><v>-0.5</v></c></row>"
                           "</sheetData>"),
            std::string::npos)
      << worksheet;
}

}  // namespace
