// binwise --count, --receive and --export FILE in the program itself: what
// they write and say, and what refuses them with nothing changed.

#include "app/stock_sheet_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/export_command.h"
#include "reports/inventory_export.h"
#include "store/data_file.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

CommandRequest countOf(const std::string& file) { return {.command = Command::countStock, .operands = {file}}; }
CommandRequest deliveryOf(const std::string& file) { return {.command = Command::receiveStock, .operands = {file}}; }

// The example data file after a count that takes AB-1234 from 5 to 7. Text fields are padded with
// blanks to 15, 4, 31 and 8 characters and lines end in CR LF; the comparisons are byte for byte,
// so a lost blank fails them. The 2 in the first row is the number of items: a file of one item
// has 1 there.
const std::string counted =
    "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
    "\"AB-1234        \",\"A12 \",7,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
    "\"XY-9           \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"7       \"\r\n";

// Each test starts with the example data file as RARE.001. The tests use relative names and some
// list the whole directory, so any file added here would have to join those lists.
class StockSheetCommand : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    writeFile("RARE.001", exampleFile);
  }
};

// Have replaces the quantity on hand. AB-1234 goes from 5 to 7; XY-9 is counted as 0 and was 0
// already, so it is among the 2 items counted but not among the changed ones, and gets no line of
// its own.
TEST_F(StockSheetCommand, CountSaysEachChangeAndKeepsTheReplacedFile) {
  writeFile("count.csv", "Part number,Have\r\nAB-1234,7\r\nXY-9,0\r\n");
  CommandAnswer answer = countStock(countOf("count.csv"));
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.err, "");
  EXPECT_EQ(answer.out,
            "AB-1234: 5 on hand, now 7\n"
            "RARE.001: 2 items counted, 1 changed; the file it replaced is RARE.001.bak\n");
  EXPECT_TRUE(answer.changedDataFile);
  EXPECT_EQ(readFile("RARE.001"), counted);
  // The backup holds the bytes from before the count, not a rewritten copy of them.
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);

  // The same count again changes nothing, and so writes nothing: the backup
  // of the real change stays.
  answer = countStock(countOf("count.csv"));
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.out, "RARE.001: 2 items counted, none changed; nothing written\n");
  EXPECT_FALSE(answer.changedDataFile);
  EXPECT_EQ(readFile("RARE.001"), counted);
  // Had the second count saved again, the backup would now equal the counted file and the
  // quantities from before the count would be gone.
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
}

TEST_F(StockSheetCommand, DeliveryAddsToWhatIsOnHand) {
  // Received is added to the quantity: 5 + 2 gives 7, and 0 + .5 gives .5, written without a
  // leading zero both in the answer and in the file. The columns are found by name, so Received
  // may stand first, and Note is ignored.
  writeFile("delivery.csv", "Received,Part number,Note\r\n2,AB-1234,box 1\r\n.5,XY-9,\r\n");
  CommandAnswer answer = receiveStock(deliveryOf("delivery.csv"));
  EXPECT_EQ(answer.status, 0) << answer.err;
  EXPECT_EQ(answer.out,
            "AB-1234: 5 on hand, now 7\n"
            "XY-9: 0 on hand, now .5\n"
            "RARE.001: 2 items received, 2 changed; the file it replaced is RARE.001.bak\n");
  EXPECT_TRUE(answer.changedDataFile);
  EXPECT_EQ(readFile("RARE.001"),
            "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
            "\"AB-1234        \",\"A12 \",7,10,\"DRUM UNIT                      \",\"12.50   \"\r\n"
            "\"XY-9           \",\"B3  \",.5,2.5,\"FUSER LAMP                     \",\"7       \"\r\n");
}

// A quantity that a first save wrote as 1E+28 reads back as the float just
// below it (9.999999E+27); a delivery that brings it back up changes the
// table, but the bytes it would save are the ones the data file holds, so
// the save writes nothing, and the answer says that rather than naming a
// backup it did not make.
TEST_F(StockSheetCommand, ADeliveryThatLeavesTheFilesBytesWritesNothingAndSaysSo) {
  // The single item has 1E+28 on hand, in exactly the form a save would give it, so that a rewrite
  // can produce these same bytes.
  const std::string held =
      "\"A TECHNICIAN   \",\"17  \",1,1,\"no                             \",\"no      \"\r\n"
      "\"AB-1234        \",\"A12 \",1E+28,10,\"DRUM UNIT                      \",\"12.50   \"\r\n";
  writeFile("RARE.001", held);
  // Floats of this size lie 2^70 apart, about 1.18E+21. A delivery of 1.2E+21 therefore moves the
  // quantity by one step, from 9.999999E+27 back to the float written as 1E+28. Less than half a
  // step would be lost in rounding, and the case would no longer test a changed table.
  writeFile("delivery.csv", "Part number,Received\r\nAB-1234,1.2E+21\r\n");
  CommandAnswer answer = receiveStock(deliveryOf("delivery.csv"));
  EXPECT_EQ(answer.status, 0) << answer.err;
  EXPECT_EQ(answer.out, "RARE.001: 1 item received, none changed; nothing written\n");
  EXPECT_FALSE(answer.changedDataFile);
  EXPECT_EQ(readFile("RARE.001"), held);
  // No RARE.001.bak: a backup appears only with a real replacement.
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "delivery.csv"}));
}

// A count sheet the export wrote, edited: only the edited quantity changes.
TEST_F(StockSheetCommand, AnExportedSheetIsACountSheet) {
  // The sheet is made from the loaded example, then the program state is reset, so the count has
  // to read RARE.001 itself instead of finding the items already in memory.
  loadDataFile();
  std::string sheet = inventoryCsv();
  resetProgramState();
  // The 14 characters run from the part number through the comma after Have, so the edit touches
  // only that 5. The row's Need still says 5, though 10 wanted less 7 on hand is 3; the file comes
  // out as counted, so Need is not taken from the sheet.
  sheet.replace(sheet.find("AB-1234,A12,5,"), 14, "AB-1234,A12,7,");
  writeFile("parts.csv", sheet);
  CommandAnswer answer = countStock(countOf("parts.csv"));
  EXPECT_EQ(answer.out,
            "AB-1234: 5 on hand, now 7\n"
            "RARE.001: 2 items counted, 1 changed; the file it replaced is RARE.001.bak\n");
  EXPECT_EQ(readFile("RARE.001"), counted);
}

// Whatever refuses a count or a delivery changes nothing, and says why.
TEST_F(StockSheetCommand, RefusedSheetsChangeNothing) {
  writeFile("count.csv", "Part number,Have\r\nAB-1234,7\r\nAB-9,1\r\nXY-9,x\r\n");
  // Good for a count only: as a delivery it lacks the Received column. That gives the third case
  // below its refusal.
  writeFile("good.csv", "Part number,Have\r\nAB-1234,7\r\n");
  const struct {
    const char* what;
    CommandRequest request;
    std::string err;
  } cases[] = {
      {"problems", countOf("count.csv"),
       "binwise: count.csv:3: Part number \"AB-9\" is not in the list\n"
       "binwise: count.csv:4: Have \"x\" is not a number\n"},
      {"no sheet", deliveryOf("none.csv"), "binwise: none.csv: No such file or directory\n"},
      {"a delivery sheet without Received", deliveryOf("good.csv"),
       "binwise: good.csv:1: no Received column; the first row names the columns: Part number,Received\n"},
  };
  for (const auto& c : cases) {
    CommandAnswer answer = c.request.command == Command::countStock ? countStock(c.request) : receiveStock(c.request);
    EXPECT_EQ(answer.status, 1) << c.what;
    EXPECT_EQ(answer.out, "") << c.what;
    EXPECT_EQ(answer.err, c.err) << c.what;
    EXPECT_FALSE(answer.changedDataFile) << c.what;
  }
  EXPECT_EQ(readFile("RARE.001"), exampleFile);

  // While another run holds the data file, and without one, neither is read.
  {
    // The other run's lock lasts as long as this block, so it is gone before the data file is
    // removed further down.
    OtherRun other;
    ASSERT_TRUE(other.lock());
    // The delivery gets the same message as the count although its sheet has no Received column:
    // the lock is reported ahead of anything wrong with the sheet.
    for (const CommandRequest& request : {countOf("good.csv"), deliveryOf("good.csv")}) {
      CommandAnswer answer = request.command == Command::countStock ? countStock(request) : receiveStock(request);
      EXPECT_EQ(answer.status, 1);
      EXPECT_EQ(answer.err, "binwise: RARE.001: another run of binwise is using this data file; quit it first\n");
    }
  }
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  fs::remove("RARE.001");
  CommandAnswer none = countStock(countOf("good.csv"));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "binwise: RARE.001: no data file yet; start binwise once first, which asks for the technician's name and "
            "number\n");
  // The refused count created no data file and left nothing else behind.
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"count.csv", "good.csv"}));
}

// An interrupted run's work waits to be offered back: neither a count nor a
// delivery may slip in under it, and each says which command to run again.
TEST_F(StockSheetCommand, RefusedWhileAnInterruptedRunsWorkWaits) {
  writeFile("RARE.001.save", counted);
  // This sheet has both Have and Received, so it suits either command, and the waiting work is the
  // only reason left to refuse.
  writeFile("good.csv", "Part number,Have,Received\r\nAB-1234,7,2\r\n");
  const struct {
    CommandRequest request;
    // The word that ends the message, which depends on the command that was refused.
    const char* then;
  } cases[] = {{countOf("good.csv"), "count"}, {deliveryOf("good.csv"), "receive"}};
  for (const auto& c : cases) {
    CommandAnswer answer = c.request.command == Command::countStock ? countStock(c.request) : receiveStock(c.request);
    EXPECT_EQ(answer.status, 1) << c.then;
    EXPECT_EQ(answer.out, "") << c.then;
    EXPECT_EQ(answer.err,
              "binwise: RARE.001.save: the work of an interrupted run waits here; start binwise, which offers it "
              "back, then " +
                  std::string(c.then) + "\n");
    EXPECT_FALSE(answer.changedDataFile) << c.then;
  }
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  // The refusal leaves the waiting work as it was, neither applied nor removed.
  EXPECT_EQ(readFile("RARE.001.save"), counted);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.save", "good.csv"}));

  // Once the start has settled it, the count goes ahead.
  fs::remove("RARE.001.save");
  CommandAnswer answer = countStock(countOf("good.csv"));
  EXPECT_EQ(answer.status, 0) << answer.err;
  EXPECT_EQ(readFile("RARE.001"), counted);
}

CommandRequest exportTo(const std::string& file) { return {.command = Command::exportInventory, .operands = {file}}; }

TEST_F(StockSheetCommand, ExportToAFileWritesItsFormat) {
  loadDataFile();
  // The expected bytes come from the same functions the command's formats are named for. The
  // workbook is compared byte for byte as well, so its content must not depend on the time or on
  // the file's name.
  const std::string csv = inventoryCsv(), workbook = inventoryWorkbook();
  resetProgramState();
  // The ending picks the format, and capitals make no difference: PARTS.CSV is CSV and Parts.XLSX
  // a workbook.
  const struct {
    const char* file;
    const std::string& content;
  } cases[] = {{"parts.csv", csv}, {"PARTS.CSV", csv}, {"parts.xlsx", workbook}, {"Parts.XLSX", workbook}};
  for (const auto& c : cases) {
    CommandAnswer answer = exportInventory(exportTo(c.file));
    EXPECT_EQ(answer.status, 0) << c.file;
    EXPECT_EQ(answer.err, "") << c.file;
    EXPECT_EQ(answer.out, std::string(c.file) + ": 2 items from RARE.001\n");
    EXPECT_FALSE(answer.outIsData);
    EXPECT_EQ(readFile(c.file), c.content) << c.file;
  }
  // A file that is there is replaced whole.
  writeFile("parts.csv", std::string(100000, 'x'));
  // The old content is far longer than the export, so writing over it in place without cutting it
  // would leave a tail of x's.
  EXPECT_EQ(exportInventory(exportTo("parts.csv")).status, 0);
  EXPECT_EQ(readFile("parts.csv"), csv);

  // Without an operand the CSV itself is the answer's output, and outIsData marks it; with a file,
  // the output is a message and the mark stays off.
  CommandAnswer toOut = exportInventory({.command = Command::exportInventory});
  EXPECT_EQ(toOut.out, csv);
  EXPECT_TRUE(toOut.outIsData);
}

TEST_F(StockSheetCommand, ExportToAFileItCannotWriteChangesNothing) {
  fs::create_directory("sheet.csv");
  // A different name for the data file: the refusal has to see through the link, since the names
  // do not match.
  fs::create_symlink("RARE.001", "data.csv");
  const struct {
    const char* file;
    // An ending that is not supported is a usage error, status 2; a file that cannot be written
    // gives 1. Only the last ending counts, so parts.csv.txt is refused.
    int status;
    std::string err;
  } cases[] = {
      {"parts.ods", 2, "binwise: --export writes a file ending in .csv or .xlsx, not 'parts.ods'; usage: "},
      {"parts.csv.txt", 2, "binwise: --export writes a file ending in .csv or .xlsx, not 'parts.csv.txt'; usage: "},
      {"sheet.csv", 1, "binwise: sheet.csv: Is a directory\n"},
      {"missing/parts.csv", 1, "binwise: missing/parts.csv: No such file or directory\n"},
      {"data.csv", 1, "binwise: data.csv: is the data file; name another file\n"},
  };
  for (const auto& c : cases) {
    CommandAnswer answer = exportInventory(exportTo(c.file));
    EXPECT_EQ(answer.status, c.status) << c.file;
    EXPECT_EQ(answer.out, "") << c.file;
    // Only the beginning is compared, because the usage text follows it in the two cases with
    // status 2.
    EXPECT_EQ(answer.err.substr(0, c.err.size()), c.err) << c.file;
  }
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  // The exact list of names shows that no partly written or temporary file is left, nor a
  // parts.ods.
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "data.csv", "sheet.csv"}));
  EXPECT_TRUE(fs::is_empty("sheet.csv"));
}

}  // namespace
