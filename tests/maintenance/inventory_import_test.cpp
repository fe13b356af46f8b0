/*
 * Checks how the text of a CSV sheet becomes inventory items, or a list of reasons why it cannot.
 * checkImport() returns both: a sheet without problems gives its items, and in the refusals tested
 * here the items are empty even when other rows are good. Problems name the file and, where one
 * row is at fault, the line on which that row begins. An optional third argument gives the items
 * about to be replaced and turns on a comparison with them. The check's result reaches the
 * program's table only through replaceItems(), which the last test covers.
 */
#include "maintenance/inventory_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/inventory_table.h"
#include "terminal/cp437.h"
#include "terminal/number_format.h"
#include "tests/support/fixtures.h"

namespace {

const std::string header = "Part number,Bin,Have,Want,Need,Price,Description\r\n";

// An item's six fields as the data file would show them.
std::string shown(const InventoryRecord& item) {
  // The description comes before the price here, as in the data file, while a sheet has them the
  // other way round; a mix-up of the two columns shows at once. Text keeps its padding, and
  // numbers go through fileNumberText, so 5.0 and 5 look the same.
  return item.partNumber.str() + "|" + item.bin.str() + "|" + fileNumberText(item.have) + "|" +
         fileNumberText(item.want) + "|" + item.description.str() + "|" + item.price.str();
}

std::vector<std::string> shownItems(const ImportCheck& check) {
  std::vector<std::string> items;
  for (const InventoryRecord& item : check.items) items.push_back(shown(item));
  return items;
}

// Part number, bin, description and price are filled with blanks to 15, 4, 31 and 8 characters.
const std::vector<std::string> exampleItems = {
    "AB-1234        |A12 |5|10|DRUM UNIT                      |12.50   ",
    "XY-9           |B3  |0|2.5|FUSER LAMP                     |7       ",
};

// The ways a spreadsheet (or a hand) may write the example's two items: all
// give the same items.
TEST(InventoryImport, SpreadsheetsWaysOfWritingTheSameItems) {
  // What varies is the outside of the sheet: byte order mark, line ends, quotes, blank rows, and
  // the order and capitals of the columns. Numbers are compared by value, so 5.0 and 1E1 give 5
  // and 10, and blanks around them do not count. A row that repeats the column names is passed
  // over, with or without a byte order mark of its own, so two exports can simply be joined.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"as exported",
       "\xEF\xBB\xBF" + header + "AB-1234,A12,5,10,5,12.50,DRUM UNIT\r\nXY-9,B3,0,2.5,2,7,FUSER LAMP\r\n"},
      {"no byte order mark, LF",
       "Part number,Bin,Have,Want,Need,Price,Description\n"
       "AB-1234,A12,5,10,5,12.50,DRUM UNIT\nXY-9,B3,0,2.5,2,7,FUSER LAMP\n"},
      {"CR alone, no last line end",
       "Part number,Bin,Have,Want,Need,Price,Description\r"
       "AB-1234,A12,5,10,5,12.50,DRUM UNIT\rXY-9,B3,0,2.5,2,7,FUSER LAMP"},
      {"every cell quoted",
       "\"Part number\",\"Bin\",\"Have\",\"Want\",\"Need\",\"Price\",\"Description\"\r\n"
       "\"AB-1234\",\"A12\",\"5\",\"10\",\"5\",\"12.50\",\"DRUM UNIT\"\r\n"
       "\"XY-9\",\"B3\",\"0\",\"2.5\",\"2\",\"7\",\"FUSER LAMP\"\r\n"},
      {"blank rows anywhere", "\r\n,,,,,,\r\n" + header +
                                  ",,,,,,\r\nAB-1234,A12,5,10,5,12.50,DRUM UNIT\r\n"
                                  " , ,,  ,,,\r\n\r\nXY-9,B3,0,2.5,2,7,FUSER LAMP\r\n,,,,,,\r\n\r\n"},
      {"columns in another order and case, Need left out, others ignored",
       "description,NOTES,PRICE, want ,have,bin,PART NUMBER\r\n"
       "DRUM UNIT,order soon,12.50,10,5,A12,AB-1234\r\nFUSER LAMP,,7,2.5,0,B3,XY-9\r\n"},
      {"the header again, as two joined exports have it", "\xEF\xBB\xBF" + header +
                                                              "AB-1234,A12,5,10,5,12.50,DRUM UNIT\r\n\xEF\xBB\xBF" +
                                                              header + "XY-9,B3,0,2.5,2,7,FUSER LAMP\r\n"},
      {"trailing blanks and numbers as a spreadsheet writes them",
       header + "AB-1234   ,A12 ,5.0,1E1,5,12.50,DRUM UNIT    \r\nXY-9,B3,  0 ,2.50,2,7,FUSER LAMP\r\n"},
      {"any Need", header + "AB-1234,A12,5,10,lots,12.50,DRUM UNIT\r\nXY-9,B3,0,2.5,\"x,y\",7,FUSER LAMP\r\n"},
  };
  for (const auto& c : cases) {
    ImportCheck check = checkImport(c.text, "parts.csv");
    EXPECT_EQ(check.problems, std::vector<std::string>{}) << c.what;
    EXPECT_EQ(shownItems(check), exampleItems) << c.what;
  }
}

TEST(InventoryImport, MissingColumnsGiveBlanksAndZeros) {
  // Part number is the only column a sheet needs; the other texts become blanks and the quantities
  // 0. Blanks at the start of a part number are part of it and stay, unlike those around a number
  // or a column name.
  ImportCheck check = checkImport("Part number\r\nAB-1\r\n\"  LEAD\"\r\n", "parts.csv");
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  EXPECT_EQ(shownItems(check), (std::vector<std::string>{
                                   "AB-1           |    |0|0|" + std::string(31, ' ') + "|        ",
                                   "  LEAD         |    |0|0|" + std::string(31, ' ') + "|        ",
                               }));
}

// Every glyph but Ctrl-Z's reads back as its byte, look-alikes as theirs;
// texts at their full width count characters, not bytes.
TEST(InventoryImport, GlyphsBecomeTheirBytes) {
  std::string text = "Part number,Description\r\n";
  std::vector<std::string> expected;
  // 31 bytes at a time, because that is the width of a description. The rows begin at 1, 32, 63
  // and so on to 249, and the last has only the 7 bytes from 249 to 255. Zero is left out.
  for (int first = 1; first <= 255; first += 31) {
    std::string bytes;
    for (int byte = first; byte < first + 31 && byte <= 255; ++byte) {
      // Byte 26 is Ctrl-Z, whose glyph the import refuses, so the first row holds 30 bytes instead
      // of 31.
      if (byte != 26) bytes += static_cast<char>(byte);
    }
    // The control codes become their code page 437 glyphs here, not control characters. Byte 13
    // gives a musical note, which is accepted, while a real carriage return in a cell is refused.
    std::string cell = cp437ToUtf8(bytes);
    std::string quoted = "\"";
    // A double quote within a quoted cell is written twice. The row from 32 to 62 needs this and
    // the quotes around the cell, since it holds both the double quote (34) and the comma (44).
    for (char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    text += "," + quoted + "\"\r\n";
    // Stored descriptions are filled with blanks, so the expected bytes of the short first and
    // last rows are too.
    bytes.resize(31, ' ');
    expected.push_back(std::string(15, ' ') + "|    |0|0|" + bytes + "|        ");
  }
  // Greek beta and mu, the ohm sign: the sharp s, micro and omega of the PC.
  text += ",\xCE\xB2\xCE\xBC\xE2\x84\xA6\r\n";
  // U+03B2, U+03BC and U+2126 are not the characters code page 437 is usually mapped to, but they
  // look the same and are taken as bytes E1, E6 and EA.
  expected.push_back(std::string(15, ' ') + "|    |0|0|\xE1\xE6\xEA" + std::string(28, ' ') + "|        ");
  ImportCheck check = checkImport(text, "parts.csv");
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  EXPECT_EQ(shownItems(check), expected);

  // Each field is full in characters and longer in bytes: 15 times byte 82 is 30 bytes of UTF-8,
  // and the four bin glyphs take 3 bytes each. A width check that counted bytes would refuse all
  // three.
  check = checkImport("Part number,Bin,Price\r\n" + cp437ToUtf8(std::string(15, '\x82')) + "," +
                          cp437ToUtf8("\xB0\xB1\xB2\xDB") + "," + cp437ToUtf8(std::string(8, '\x9C')) + "\r\n",
                      "parts.csv");
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  ASSERT_EQ(check.items.size(), 1u);
  EXPECT_EQ(check.items[0].partNumber.str(), std::string(15, '\x82'));
  EXPECT_EQ(check.items[0].bin.str(), "\xB0\xB1\xB2\xDB");
  EXPECT_EQ(check.items[0].price.str(), std::string(8, '\x9C'));
}

// One bad line after a good one: the exact problem, and no items at all.
TEST(InventoryImport, EveryRefusalWithItsMessage) {
  const std::string good = "AB-1,A1,1,2,,1.00,GOOD\r\n";
  const struct {
    std::string line;
    // The message after the file name and line. A control character in a quoted cell is shown as a
    // question mark, so the message cannot pass an escape sequence on to the terminal. Text that
    // is not a number is told apart from a number that does not fit: 1E39 is beyond the largest
    // float, about 3.4E+38, and is an overflow. A row that is not UTF-8 gets one message, however
    // many of its cells are bad.
    std::string problem;
  } cases[] = {
      {"P1,A1,1,2,,1.00," + std::string(40, 'D'), "Description is 40 characters, at most 31 fit"},
      {std::string(16, 'P') + ",A1,1,2,,1.00,D", "Part number is 16 characters, at most 15 fit"},
      {cp437ToUtf8(std::string(16, '\x82')) + ",A1,1,2,,1.00,D", "Part number is 16 characters, at most 15 fit"},
      {"P1,A1234,1,2,,1.00,D", "Bin is 5 characters, at most 4 fit"},
      {"P1,A1,1,2,,123456.89,D", "Price is 9 characters, at most 8 fit"},
      {"P1,A1,12abc,2,,1.00,D", "Have \"12abc\" is not a number"},
      {"P1,A1,1,\"1,000\",,1.00,D", "Want \"1,000\" is not a number"},
      {"P1,A1,$5,2,,1.00,D", "Have \"$5\" is not a number"},
      {"P1,A1,5 6x,2,,1.00,D", "Have \"5 6x\" is not a number"},
      {"P1,A1,\"1\x1b[2J\",2,,1.00,D", "Have \"1?[2J\" is not a number"},
      {"P1,A1,\"1\xC2\x9B"
       "2J\",2,,1.00,D",
       "Have \"1?2J\" is not a number"},
      {"P1,A1,1E39,2,,1.00,D", "Have \"1E39\": Overflow"},
      {"P1,A1,1,&H" + std::string(40, 'F') + ",,1.00,D", "Want \"&H" + std::string(40, 'F') + "\": Overflow"},
      {"P1,A1,2.5%,2,,1.00,D", "Have \"2.5%\": Type mismatch"},
      {"P1,A1,1,40000%,,1.00,D", "Want \"40000%\": Type mismatch"},
      {"P1,A1,1,1.5&,,1.00,D", "Want \"1.5&\": Type mismatch"},
      {"P1,A1,1,2,,1.00,\xE2\x82\xAC"
       "5 PART",
       "Description holds \"\xE2\x82\xAC\" (U+20AC), which is not in code page 437"},
      {"P1,A\xC3\xA3,1,2,,1.00,D", "Bin holds \"\xC3\xA3\" (U+00E3), which is not in code page 437"},
      {"P1,A1,1,2,,1.00,\"TWO\r\nLINES\"", "Description holds U+000D, which is not in code page 437"},
      {"P1,A1,1,2,,1.00,\"A\tTAB\"", "Description holds U+0009, which is not in code page 437"},
      {"P1,A1,1,2,,\xEF\xBB\xBF"
       "1.00,D",
       "Price holds U+FEFF, which is not in code page 437"},
      // Ctrl-Z's glyph: its byte in the data file would end the data there.
      {"P1,A1,1,2,,1.00,GO \xE2\x86\x92 LEFT",
       "Description holds \"\xE2\x86\x92\" (U+2192), whose byte would end the data file"},
      {"P\xE2\x86\x92,A1,1,2,,1.00,D",
       "Part number holds \"\xE2\x86\x92\" (U+2192), whose byte would end the data file"},
      {"P1,A1,1,2,,1.00,CAF\xE9", "not UTF-8 text; save the sheet as CSV in UTF-8"},
      {"P\xE9,A\xE9,1,2,,1.00,CAF\xE9", "not UTF-8 text; save the sheet as CSV in UTF-8"},
      {"P1,\"A1\"X,1,2,,1.00,D", "text after a closing double quote"},
      {"P1,A\"1,1,2,,1.00,D", "a double quote inside a field that does not begin with one"},
      {"P1,A1,1,2,,1.00,\"D", "a double quote that is never closed"},
      {"P1,A1,1,2,,1.00", "6 fields where the first row has 7"},
      {"P1,A1,1,2,,1.00,D,", "8 fields where the first row has 7"},
      // A long cell is quoted by its beginning, cut where a character begins.
      {"P1,A1,1," + std::string(63, '9') + "x,,1.00,D", "Want \"" + std::string(63, '9') + "x\" is not a number"},
      {"P1,A1," + std::string(70, '9') + "x,2,,1.00,D", "Have \"" + std::string(64, '9') + "...\" is not a number"},
      {"P1,A1,1," + std::string(63, '9') + "\xC3\xA9,,1.00,D",
       "Want \"" + std::string(63, '9') + "...\" is not a number"},
  };
  // The last three cases fix how much of a cell is quoted: 64 bytes. 63 nines and an x are shown
  // whole; 70 nines and an x are cut to 64 nines and three dots. With 63 nines and an accented e,
  // the 64th byte is only the first half of that letter, so the cut falls before it.
  for (const auto& c : cases) {
    ImportCheck check = checkImport(header + good + c.line + "\r\n" + good, "parts.csv");
    // Comparing the whole list means that one fault must give one message, with no second one set
    // off by it further along the row.
    EXPECT_EQ(check.problems, std::vector<std::string>{"parts.csv:3: " + c.problem}) << c.line;
    // Both good rows are dropped too, so a caller cannot import the part of a sheet that happened
    // to be right.
    EXPECT_TRUE(check.items.empty()) << c.line;
  }
}

TEST(InventoryImport, HeadersThatNameNoColumnsToImport) {
  const std::string columns = "the first row names the columns: Part number,Bin,Have,Want,Need,Price,Description";
  const struct {
    std::string text;
    std::vector<std::string> problems;
  } cases[] = {
      {"", {"parts.csv: no rows; " + columns}},
      {"\xEF\xBB\xBF\r\n\r\n,,\r\n", {"parts.csv: no rows; " + columns}},
      {"AB-1,A1,1,2\r\n", {"parts.csv:1: no Part number column; " + columns}},
      {"Part;Bin;Have\r\n", {"parts.csv:1: no Part number column; " + columns}},
      {"\r\nPart number,Bin,BIN,Have,have\r\n",
       {"parts.csv:2: two columns named Bin", "parts.csv:2: two columns named Have"}},
      {"\"Part number,Bin\r\n", {"parts.csv:1: a double quote that is never closed"}},
  };
  for (const auto& c : cases) {
    ImportCheck check = checkImport(c.text, "parts.csv");
    EXPECT_EQ(check.problems, c.problems) << c.text;
    EXPECT_TRUE(check.items.empty());
  }
}

// The import replaces the whole list: a sheet that names the columns and
// holds no item (only blank rows or the column names again) would empty it.
TEST(InventoryImport, ColumnNamesWithoutItemsAreRefused) {
  // No line number, because the fault is in the sheet as a whole and not in one row.
  const std::string problem = "parts.csv: no items under the column names; importing it would empty the list";
  // A row counts as blank if its cells hold nothing but blanks or tabs, even when it has fewer
  // cells than the first row.
  const std::string texts[] = {
      header,
      "Part number",
      "\r\nPart number\r\n\r\n",
      header + ",,,,,,\r\n , ,,,\t,,\r\n",
      "\xEF\xBB\xBF" + header + "\xEF\xBB\xBF" + header,  // two empty exports joined
  };
  for (const std::string& text : texts) {
    ImportCheck check = checkImport(text, "parts.csv");
    EXPECT_EQ(check.problems, std::vector<std::string>{problem}) << text;
    EXPECT_TRUE(check.items.empty());
  }
  // One item is a list.
  EXPECT_EQ(checkImport(header + ",,,,,,\r\nP1,,,,,,\r\n", "parts.csv").problems, std::vector<std::string>{});
}

// Every bad line is named, in order, with each of its problems; the good
// lines between them are not.
TEST(InventoryImport, EveryOffendingLineIsListed) {
  std::string text = header +
                     "AB-1,A1,1,2,,1.00,GOOD\r\n"
                     "AB-2,A12345,x,2,,1.00," +
                     std::string(32, 'D') +
                     "\r\n"
                     "AB-3,A1,1,2,,1.00,GOOD\r\n"
                     "\"AB-4\r\nSPLIT\",A1,1,2,,1.00,GOOD\r\n"
                     "AB-5,A1,1,2,,1.00\r\n"
                     "AB-6,A1,1,2,,1.00,GOOD\r\n";
  ImportCheck check = checkImport(text, "my parts.csv");
  EXPECT_EQ(check.problems, (std::vector<std::string>{
                                "my parts.csv:3: Bin is 6 characters, at most 4 fit",
                                "my parts.csv:3: Have \"x\" is not a number",
                                "my parts.csv:3: Description is 32 characters, at most 31 fit",
                                "my parts.csv:5: Part number holds U+000D, which is not in code page 437",
                                "my parts.csv:7: 6 fields where the first row has 7",
                            }));
  EXPECT_TRUE(check.items.empty());
}

// However many problems a file has, the first ones are listed and the
// others counted on one line.
TEST(InventoryImport, ManyProblemsAreListedUpToALimitAndTheRestCounted) {
  std::string text = header;
  // Two problems on each of 60 lines.
  for (int row = 0; row < 60; ++row) text += "P1,A12345,x,2,,1.00,D\r\n";
  ImportCheck check = checkImport(text, "parts.csv");
  // The line that counts the others comes on top of the limit, so a caller has to expect one entry
  // more than importProblemsListed.
  ASSERT_EQ(check.problems.size(), importProblemsListed + 1);
  EXPECT_EQ(check.problems[0], "parts.csv:2: Bin is 6 characters, at most 4 fit");
  EXPECT_EQ(check.problems[importProblemsListed - 1], "parts.csv:51: Have \"x\" is not a number");
  EXPECT_EQ(check.problems.back(), "parts.csv: 20 more problems not listed");
  EXPECT_TRUE(check.items.empty());

  // Exactly as many as are listed: no further line.
  text.resize(header.size() + 50 * std::string("P1,A12345,x,2,,1.00,D\r\n").size());
  EXPECT_EQ(checkImport(text, "parts.csv").problems.size(), importProblemsListed);
}

TEST(InventoryImport, AtMostATableOfItems) {
  std::string text = "Part number\r\n";
  for (int i = 1; i <= tableCapacity; ++i) text += "P" + std::to_string(i) + "\r\n";
  ImportCheck full = checkImport(text, "parts.csv");
  EXPECT_EQ(full.problems, std::vector<std::string>{});
  ASSERT_EQ(full.items.size(), static_cast<std::size_t>(tableCapacity));
  EXPECT_EQ(full.items.back().partNumber.str(), padded("P701", 15));

  // One more, a blank row before it: the line of the 702nd item is named once.
  ImportCheck over = checkImport(text + "\r\nP702\r\nP703\r\n" + std::string(20, 'X') + "\r\n", "parts.csv");
  EXPECT_EQ(over.problems, (std::vector<std::string>{
                               "parts.csv:704: item 702: at most 701 items fit",
                               "parts.csv:706: Part number is 20 characters, at most 15 fit",
                           }));
  EXPECT_TRUE(over.items.empty());
}

// The rows compared with the items the import replaces: part numbers and
// bins that a spreadsheet changed refuse it, each line named; prices of the
// same value keep their text. Without the items (--as-is) the rows stand.
TEST(InventoryImport, RowsAreComparedWithTheItemsTheyReplace) {
  // 0456 and 456 are both in the list, so 456 in the sheet may well mean itself. The bins and
  // prices are chosen to be ones a spreadsheet would rewrite as numbers: 0012, 12.50, 7.00 and
  // .50.
  const std::vector<InventoryRecord> replaced = {
      itemRecord("00123", "A1", 1, 2, "12.50", "DRUM"),    itemRecord("4711", "0012", 1, 2, "7.00", "LAMP"),
      itemRecord("123456789012", "B3", 1, 2, "3", "BELT"), itemRecord("AB-1", "C1", 1, 2, ".50", "FUSE"),
      itemRecord("0456", "C1", 1, 2, "1", "GEAR"),         itemRecord("456", "C1", 1, 2, "1", "GEAR 2"),
  };
  // Only the first three rows are suspect. 123 is not listed but 00123 is; 4711 matches, and then
  // its bin does not; 1.23457E+11 is 123456789012 rounded to six digits. 456 matches an item
  // exactly, so its likeness to 0456 does not count. NEW-1 resembles no listed item, and its bin
  // 0.0 has nothing to be compared with.
  const std::string sheet = header +
                            "123,A1,1,2,,12.5,DRUM\r\n"
                            "4711,12,1,2,,7,LAMP\r\n"
                            "1.23457E+11,B3,1,2,,3,BELT\r\n"
                            "AB-1,C1,1,2,,0.5,FUSE\r\n"
                            "456,C1,1,2,,1.0,GEAR 2\r\n"
                            "NEW-1,0.0,1,2,,1.0,NEW\r\n";
  const std::string advice = "; open the column as text, or import with --as-is";
  ImportCheck refused = checkImport(sheet, "parts.csv", replaced);
  EXPECT_EQ(refused.problems,
            (std::vector<std::string>{
                "parts.csv:2: Part number \"123\" looks like \"00123\" with its leading zeros dropped by a "
                "spreadsheet" +
                    advice,
                "parts.csv:3: Bin \"12\" looks like \"0012\" with its leading zeros dropped by a spreadsheet" + advice,
                "parts.csv:4: Part number \"1.23457E+11\" looks like \"123456789012\" shown in E notation by a "
                "spreadsheet" +
                    advice,
            }));
  EXPECT_TRUE(refused.items.empty());

  // The same rows as they stand, and the rows without the refused ones
  // compared: prices of the same value keep the old text, of a part number
  // that matches exactly.
  ImportCheck asIs = checkImport(sheet, "parts.csv");
  // Without the third argument nothing is compared, so 123 is simply a new part number and its
  // price keeps the sheet's text, 12.5 instead of 12.50.
  EXPECT_EQ(asIs.problems, std::vector<std::string>{});
  ASSERT_EQ(asIs.items.size(), 6u);
  EXPECT_EQ(asIs.items[0].partNumber.str(), padded("123", 15));
  EXPECT_EQ(asIs.items[0].price.str(), padded("12.5", 8));

  // The suspect rows are now spelled as in the list, or left out. XY-1 is not in the list, and its
  // price is the same amount as the one for 00123.
  const std::string kept = header +
                           "00123,A1,1,2,,12.5,DRUM\r\n"
                           "4711,0012,1,2,,7,LAMP\r\n"
                           "AB-1,C1,1,2,,0.5,FUSE\r\n"
                           "456,C1,1,2,,1.0,GEAR 2\r\n"
                           "XY-1,C1,1,2,,12.5,OTHER\r\n";
  ImportCheck compared = checkImport(kept, "parts.csv", replaced);
  EXPECT_EQ(compared.problems, std::vector<std::string>{});
  std::vector<std::string> prices;
  for (const InventoryRecord& item : compared.items) prices.push_back(item.price.str());
  // The old text wins where the part number matches and the amount is equal: 12.5 becomes 12.50
  // again, 7 becomes 7.00, 0.5 becomes .50 and 1.0 becomes 1. XY-1 has no old price, so its 12.5
  // stays; an equal price on some other item is not borrowed.
  EXPECT_EQ(prices, (std::vector<std::string>{padded("12.50", 8), padded("7.00", 8), padded(".50", 8), padded("1", 8),
                                              padded("12.5", 8)}));
}

using ImportIntoTable = FreshProgram;

TEST_F(ImportIntoTable, ImportedItemsReplaceTheTablesAndKeepTheTechnician) {
  fillExample();
  fillTable(30);
  ImportCheck check = checkImport("Part number,Have\r\nNEW-1,3\r\nNEW-2,4\r\n", "parts.csv");
  // The problems have to be looked at before replaceItems(): a refused sheet has no items, and
  // replacing with none empties the list, as the end of this test shows.
  ASSERT_EQ(check.problems, std::vector<std::string>{});
  replaceItems(check.items);
  EXPECT_EQ(program.itemCount, 2);
  // The table held other items before, so this exact list shows that none of them is left behind
  // the two new ones.
  EXPECT_EQ(listedPartNumbers(), (std::vector<std::string>{"NEW-1", "NEW-2"}));
  EXPECT_EQ(program.table[2].have, 4);
  // The technician's name and number do not come from a sheet, so an import has to leave them
  // alone.
  EXPECT_EQ(program.techName, "A TECHNICIAN");
  EXPECT_EQ(program.techNumber, "17");

  // An empty list is carried out like any other. Keeping a sheet without items from wiping the
  // table is the work of checkImport(), not of this call.
  replaceItems({});
  EXPECT_EQ(program.itemCount, 0);
}

}  // namespace
