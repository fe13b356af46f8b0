/*
 * Compares the stock list's two export forms, CSV text and a workbook, with what the table holds.
 * The CSV tests list items, call inventoryCsv() and compare its bytes. One of them also runs the
 * restocking section on the same item and compares the Need cell with the printed list, so the two
 * cannot drift apart. The workbook test writes the file into its work directory and reads the
 * sheet's XML back out of the archive.
 */
#include "reports/inventory_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "reports/restocking_report.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"
#include "tests/support/zip_entries.h"

namespace {

// The first three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
// encoding.
const std::string header = "\xEF\xBB\xBFPart number,Bin,Have,Want,Need,Price,Description\r\n";

using InventoryExport = FreshProgram;

TEST_F(InventoryExport, TheExampleAsASpreadsheetReadsIt) {
  fillExample();
  // XY-9 wants 2.5 and has none, which gives a need of 2: an exact half goes to the even
  // neighbour.
  EXPECT_EQ(inventoryCsv(), header +
                                "AB-1234,A12,5,10,5,12.50,DRUM UNIT\r\n"
                                "XY-9,B3,0,2.5,2,7,FUSER LAMP\r\n");
  resetProgramState();
  EXPECT_EQ(inventoryCsv(), header) << "no items: the column names alone";
}

// Each byte as the glyph the screen shows for it, control codes too; the
// padding goes, blanks before and inside the text stay.
TEST_F(InventoryExport, TextsAsTheirGlyphsWithoutTrailingBlanks) {
  // The carriage return and line feed inside the text become the glyphs for bytes 0D and 0A, so
  // they cannot break the row in two. The leading blanks put the part number in quotes.
  listItem("  LEAD", "", 1, 1, "", "CAF\x82 \x01\r\n OK");
  // The bin is written as two literals because "\x9C5" would be read as one longer hex escape.
  // Byte FF shows as a no-break space and is not trimmed like the padding.
  listItem("A,B",
           "\x9C"
           "5",
           1, 1, "\xFF", "6\" RULER");
  listItem(std::string(15, 'P'), "BBBB", 1, 1, "12345678", std::string(31, 'D'));
  EXPECT_EQ(inventoryCsv(), header +
                                "\"  LEAD\",,1,1,0,,CAF\xC3\xA9 \xE2\x98\xBA\xE2\x99\xAA\xE2\x97\x99 OK\r\n"
                                "\"A,B\",\xC2\xA3"
                                "5,1,1,0,\xC2\xA0,\"6\"\" RULER\"\r\n" +
                                std::string(15, 'P') + ",BBBB,1,1,0,12345678," + std::string(31, 'D') + "\r\n");
}

TEST_F(InventoryExport, QuantitiesInTheDataFilesForm) {
  // Have and Want take the seven-digit form, but Need is written out in full: 12345678 - 0.5 is
  // 12345677.5, a half that goes to the even 12345678.
  listItems({{"A", "B", 0.5f, 12345678}, {"B", "B", -3, 1e-8f}, {"C", "B", 0.05f, 1234567}});
  std::string csv = inventoryCsv();
  EXPECT_NE(csv.find("\r\nA,B,.5,1.234568E+07,12345678,1.00,part\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nB,B,-3,1E-08,3,1.00,part\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nC,B,.05,1234567,1234567,1.00,part\r\n"), std::string::npos) << csv;
}

// The Need column holds what the restocking list prints for the same item,
// and 0 for an item that the list leaves out.
TEST_F(InventoryExport, NeedIsWhatTheRestockingListPrints) {
  const struct {
    float have, want;
    const char* need;
  } cases[] = {
      {2, 5, "3"},
      {2.5f, 5, "2"},
      {1.5f, 5, "4"},
      {9.5f, 10, "0"},
      {4.6f, 5, "0"},
      {0, 40000, "40000"},
      {std::ldexp(1.0f, -60), 3.5f, "3"},
      {0, 3.4028235e38f, "340282346638528859811704183484516925440"},
      {-3.4028235e38f, 3.4028235e38f, "680564693277057719623408366969033850880"},
      {5, 5, "0"},
      {7, 2, "0"},
      {-1, -2, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.have) + " " + std::to_string(c.want));
    resetProgramState();
    listItem("X", "B", c.have, c.want);
    std::string csv = inventoryCsv();
    std::vector<std::string> cells;
    // The header and the final line end are cut off, which leaves the one row. Splitting at commas
    // is enough because no text in it holds one.
    std::stringstream row(csv.substr(header.size(), csv.size() - header.size() - 2));
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 7u) << csv;
    EXPECT_EQ(cells[4], c.need);

    // Jobs stay in the printer from one case to the next, so they are cleared for the count of one
    // below to hold.
    printer.jobs.clear();
    terminal.press("y\r");
    restockingSection();
    ASSERT_EQ(printer.jobs.size(), 1u);
    const std::string& printed = printer.jobs[0];
    std::size_t row1 = printed.find("\r\nX ");
    // Being left out depends on the quantities and not on the rounded need: 4.6 of 5 gives a need
    // of 0 but is still printed.
    if (c.have >= c.want) {
      EXPECT_EQ(row1, std::string::npos) << "left out of the list";
      continue;
    }
    ASSERT_NE(row1, std::string::npos) << printed;
    // Up to the price on the row's second line; a long need wraps at the
    // printer's 80 columns, so the line ends go.
    std::string line = printed.substr(row1 + 2, printed.find("1.00", row1) - row1 - 2);
    for (std::size_t end; (end = line.find("\r\n")) != std::string::npos;) line.erase(end, 2);
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    // Part number, bin, have, want and need; the price is where the line was cut.
    ASSERT_EQ(columns.size(), 5u) << line;
    EXPECT_EQ(columns[4], c.need) << line;
  }
}

// The workbook's sheet holds the CSV's rows, the texts as text cells that
// no spreadsheet takes for numbers, the quantities as numbers of the same
// value.
class InventoryWorkbook : public InWorkDirectory {};

TEST_F(InventoryWorkbook, TextsAsTextCellsAndQuantitiesAsNumbers) {
  listItem("00123", "0012", 0.5f, -0.25f, "12.50", "DRUM & <UNIT>");
  listItem("123456789012", "B3", 12345678, 1e-8f, "7", "\x82");
  writeFile("parts.xlsx", inventoryWorkbook());
  const std::string sheet = zipEntries("parts.xlsx")["xl/worksheets/sheet1.xml"];
  // The type inlineStr makes the cell a text whatever it looks like, so 00123 keeps its zeros and
  // the price 12.50 its last digit. The preserve attribute keeps blanks at the ends.
  auto text = [](const std::string& cell, const std::string& value) {
    return "<c r=\"" + cell + "\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + value + "</t></is></c>";
  };
  // A cell without a type is a number in a sheet's XML. Its value has a zero before the point,
  // 0.5, where the CSV writes .5.
  auto number = [](const std::string& cell, const std::string& value) {
    return "<c r=\"" + cell + "\"><v>" + value + "</v></c>";
  };
  std::string columns;
  const char* names[] = {"Part number", "Bin", "Have", "Want", "Need", "Price", "Description"};
  for (int i = 0; i < 7; ++i) columns += text(std::string(1, static_cast<char>('A' + i)) + "1", names[i]);
  const std::string rows = "<row r=\"1\">" + columns + "</row><row r=\"2\">" + text("A2", "00123") +
                           text("B2", "0012") + number("C2", "0.5") + number("D2", "-0.25") + number("E2", "0") +
                           text("F2", "12.50") + text("G2", "DRUM &amp; &lt;UNIT&gt;") + "</row><row r=\"3\">" +
                           text("A3", "123456789012") + text("B3", "B3") + number("C3", "1.234568E+07") +
                           number("D3", "1E-08") + number("E3", "0") + text("F3", "7") + text("G3", "\xC3\xA9") +
                           "</row>";
  // Matching from the opening to the closing tag also shows that no further row follows the two
  // items.
  EXPECT_NE(sheet.find("<sheetData>" + rows + "</sheetData>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<col min=\"3\" max=\"3\" width=\"8\"/>"), std::string::npos) << "Have is no text column";
  EXPECT_NE(zipEntries("parts.xlsx")["xl/workbook.xml"].find("<sheet name=\"Parts\""), std::string::npos);
}

}  // namespace
