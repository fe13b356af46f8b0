// The exported sheets through a real spreadsheet, Gnumeric's ssconvert, as a
// technician's spreadsheet opens and saves them: the workbook's text cells
// come back as they were; the CSV's part numbers and bins that look like
// numbers do not, which the import refuses unless told --as-is.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

class SpreadsheetTest : public WithScratchDirectory {
 protected:
  void SetUp() override {
    WithScratchDirectory::SetUp();
    if (HasFatalFailure()) return;
    if (access("/usr/bin/ssconvert", X_OK) != 0) GTEST_SKIP() << "no ssconvert (gnumeric; scripts/setup.sh test)";
    fs::create_directory(scratch / "home");
  }

  ProgramRun binwise(const std::vector<std::string>& arguments) {
    return runProgram(BINWISE_BINARY, arguments, directory, scratch);
  }

  // Converts from into to as their names' endings say, with no display and a
  // home of its own, where it keeps its settings.
  void convert(const fs::path& from, const fs::path& to) {
    ProgramRun ran = runProgram("/bin/sh",
                                {"-c", "unset DISPLAY WAYLAND_DISPLAY; HOME=\"$0\" exec ssconvert \"$1\" \"$2\"",
                                 (scratch / "home").string(), from.string(), to.string()},
                                directory, scratch);
    ASSERT_EQ(ran.status, 0) << ran.err;
    ASSERT_TRUE(fs::exists(to)) << ran.err;
  }
};

// A full table with every kind of text and quantity: written as a workbook,
// saved by the spreadsheet as CSV and imported, it gives back the same data
// file byte for byte, which the import finds and so writes nothing.
TEST_F(SpreadsheetTest, WorkbookThroughTheSpreadsheetImportsBackByteForByte) {
  fillEveryKindOfItem(tableCapacity);
  saveDataFile();
  const std::string written = readFile("RARE.001");

  const fs::path workbook = scratch / "parts.xlsx", saved = scratch / "saved.csv";
  ProgramRun exported = binwise({"--export", workbook.string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, workbook.string() + ": 701 items from RARE.001\n");
  convert(workbook, saved);

  ProgramRun imported = binwise({"--import", saved.string()});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "RARE.001: 701 items from " + saved.string() + ", the same as it held; nothing written\n");
  EXPECT_EQ(readFile("RARE.001"), written);
  EXPECT_FALSE(fs::exists("RARE.001.bak"));
}

// The CSV through the spreadsheet, into a workbook of its own and back to
// CSV: the zeros of 00123 and 0012 are gone, and 12.50 is 12.5.
TEST_F(SpreadsheetTest, CsvThroughTheSpreadsheetIsRefusedAndTakenAsItIsWhenTold) {
  program.techName = "A TECHNICIAN";
  program.techNumber = "17";
  listItems({{"00123", "0012", 5, 10, "12.50", "DRUM UNIT"},
             {"AB-1234", "A12", 1, 2, "7.00", "BELT"},
             {"4711", "B3", 0, 2.5f, "3", "FUSER LAMP"}});
  saveDataFile();
  const std::string written = readFile("RARE.001");

  const fs::path csv = scratch / "parts.csv", workbook = scratch / "opened.xlsx", saved = scratch / "saved.csv";
  ASSERT_EQ(binwise({"--export", csv.string()}).status, 0);
  convert(csv, workbook);
  convert(workbook, saved);
  ASSERT_NE(readFile(saved).find("\n123,12,5,10,5,12.5,"), std::string::npos) << readFile(saved);

  const std::string advice = "; open the column as text, or import with --as-is\n";
  ProgramRun refused = binwise({"--import", saved.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "binwise: " + saved.string() +
                             ":2: Part number \"123\" looks like \"00123\" with its leading zeros dropped by a "
                             "spreadsheet" +
                             advice + "binwise: " + saved.string() +
                             ":2: Bin \"12\" looks like \"0012\" with its leading zeros dropped by a spreadsheet" +
                             advice);
  EXPECT_EQ(readFile("RARE.001"), written);

  ProgramRun asIs = binwise({"--import", "--as-is", saved.string()});
  EXPECT_EQ(asIs.status, 0) << asIs.err;
  EXPECT_EQ(readFile("RARE.001"),
            "\"A TECHNICIAN   \",\"17  \",3,1,\"no                             \",\"no      \"\r\n"
            "\"123            \",\"12  \",5,10,\"DRUM UNIT                      \",\"12.5    \"\r\n"
            "\"AB-1234        \",\"A12 \",1,2,\"BELT                           \",\"7       \"\r\n"
            "\"4711           \",\"B3  \",0,2.5,\"FUSER LAMP                     \",\"3       \"\r\n");
  EXPECT_EQ(readFile("RARE.001.bak"), written);

  // Imported without --as-is after its part number and bin are mended, the
  // same sheet keeps the prices' texts: 7 stays 7.00.
  std::string mended = readFile(saved);
  mended.replace(mended.find("\n123,12,"), 8, "\n00123,0012,");
  writeFile(saved, mended);
  writeFile("RARE.001", written);
  ProgramRun compared = binwise({"--import", saved.string()});
  EXPECT_EQ(compared.status, 0) << compared.err;
  EXPECT_EQ(readFile("RARE.001"), written);
}

}  // namespace
