// The inventory in and out of a spreadsheet through the built program:
// binwise --export and binwise --import, run without a terminal beside the
// data file, and beside a run that holds it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"

namespace {

namespace fs = std::filesystem;

const std::string columns = "\xEF\xBB\xBFPart number,Bin,Have,Want,Need,Price,Description\r\n";
const std::string exampleCsv = columns +
                               "AB-1234,A12,5,10,5,12.50,DRUM UNIT\r\n"
                               "XY-9,B3,0,2.5,2,7,FUSER LAMP\r\n";

const char* const inUse = "binwise: RARE.001: another run of binwise is using this data file; quit it first\n";

// The program's directory is the test's own; its standard output and error
// go to files in a scratch directory beside it.
class ExchangeTest : public InWorkDirectory {
 protected:
  void SetUp() override {
    InWorkDirectory::SetUp();
    std::string pattern = (fs::temp_directory_path() / "binwise-exchange-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
  }
  void TearDown() override {
    fs::remove_all(scratch);
    InWorkDirectory::TearDown();
  }

  ProgramRun run(const std::vector<std::string>& arguments, const std::string& outFile = "") {
    return runProgram(BINWISE_BINARY, arguments, directory, scratch, outFile);
  }

  // The CSV that --export writes, kept in the scratch directory as parts.csv.
  std::string exportToFile() {
    ProgramRun exported = run({"--export"}, csvPath());
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, "");
    return readFile(csvPath());
  }
  std::string csvPath() const { return (scratch / "parts.csv").string(); }

  fs::path scratch;
};

// A file the program wrote, with every kind of field, goes out and comes
// back byte for byte: the import has nothing to write, and says so.
TEST_F(ExchangeTest, ExportThenImportGivesTheSameDataFileByteForByte) {
  fillEveryKindOfItem(tableCapacity);
  saveDataFile();
  const std::string written = readFile("RARE.001");
  ASSERT_NE(written.find('\''), std::string::npos) << "a double quote turned apostrophe";
  ASSERT_NE(written.find("\x82"), std::string::npos) << "a code page 437 letter";

  const std::string csv = exportToFile();
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"}) << "the export touches no file";
  ASSERT_EQ(csv.rfind(columns, 0), 0u);
  std::size_t rows = 0;
  for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++rows;
  EXPECT_GE(rows, 702u) << "the column names and 701 items, some of them over several lines";
  EXPECT_NE(csv.find("\xC3\xA9"), std::string::npos) << "byte 130 as e acute in UTF-8";

  ProgramRun imported = run({"--import", csvPath()});
  EXPECT_EQ(imported.status, 0);
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(imported.out, "RARE.001: 701 items from " + csvPath() + ", the same as it held; nothing written\n");
  EXPECT_EQ(readFile("RARE.001"), written);
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"}) << "no backup of the same list";
}

// The technician's edits in the sheet come back; the name and number stay,
// the header's count follows the rows.
TEST_F(ExchangeTest, EditedCopyComesBack) {
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(exportToFile(), exampleCsv);
  writeFile(csvPath(), columns +
                           "XY-9,B3,4,2.5,2,7,FUSER LAMP\r\n"
                           "ZZ-77,C1,1,3,,\"1,50\",\"FUS\xC3\xA9\xC3\xA9 \"\"BIG\"\"\"\r\n");
  ProgramRun imported = run({"--import", csvPath()});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(readFile("RARE.001"),
            "\"A TECHNICIAN   \",\"17  \",2,1,\"no                             \",\"no      \"\r\n"
            "\"XY-9           \",\"B3  \",4,2.5,\"FUSER LAMP                     \",\"7       \"\r\n"
            "\"ZZ-77          \",\"C1  \",1,3,\"" +
                padded("FUS\x82\x82 'BIG'", 31) + "\",\"1,50    \"\r\n");
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
}

// Nothing is written when anything is wrong, and each bad line is named.
TEST_F(ExchangeTest, RefusedImportNamesEveryBadLineAndLeavesTheDataFile) {
  writeFile("RARE.001", exampleFile);
  writeFile("parts.csv", columns +
                             "AB-1234,A12,5,10,5,12.50,DRUM UNIT\r\n"
                             "AB-1235,A12,5,10,5,12.50," +
                             std::string(40, 'D') +
                             "\r\n"
                             "AB-1236,A12,five,10,5,12.50,DRUM\r\n");
  ProgramRun refused = run({"--import", "parts.csv"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "binwise: parts.csv:3: Description is 40 characters, at most 31 fit\n"
            "binwise: parts.csv:4: Have \"five\" is not a number\n");

  fs::create_directory("sheets");
  // A sheet whose items were lost would empty the list.
  writeFile("names.csv", columns + ",,,,,,\r\n" + columns);
  const struct {
    const char* file;
    const char* err;
  } unreadable[] = {
      {"names.csv", "binwise: names.csv: no items under the column names; importing it would empty the list\n"},
      {"missing.csv", "binwise: missing.csv: No such file or directory\n"},
      {"sheets", "binwise: sheets: Is a directory\n"},
      {"\x1b[2J.csv", "binwise: ?[2J.csv: No such file or directory\n"},
  };
  for (const auto& c : unreadable) {
    ProgramRun ran = run({"--import", c.file});
    EXPECT_EQ(ran.status, 1) << c.file;
    EXPECT_EQ(ran.err, c.err);
  }
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "names.csv", "parts.csv", "sheets"}));
}

// The wrong sheet imported, then a run that only looks and quits: the backup
// still holds the list before the import, the data file the import's.
TEST_F(ExchangeTest, LookingAfterAWrongImportKeepsTheListBeforeItInTheBackup) {
  writeFile("RARE.001", exampleFile);
  writeFile(csvPath(), columns + "WRONG-1,A1,1,2,,1.00,SOMEONE ELSE'S SHEET\r\n");
  ASSERT_EQ(run({"--import", csvPath()}).status, 0);
  const std::string imported = readFile("RARE.001");
  ASSERT_EQ(readFile("RARE.001.bak"), exampleFile);
  const struct timespec longAgo[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  for (const char* file : {"RARE.001", "RARE.001.bak"}) ASSERT_EQ(utimensat(AT_FDCWD, file, longAgo, 0), 0);

  PtyOptions options;
  options.argv = {BINWISE_BINARY};
  options.directory = directory.string();
  PtySession session(options);
  ASSERT_TRUE(session.waitFor("push a key"));
  session.send("\r");
  ASSERT_TRUE(session.waitFor("enter number?"));
  session.send("6\r");
  ASSERT_EQ(session.waitExit(), 0);

  EXPECT_EQ(readFile("RARE.001"), imported);
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
  for (const char* file : {"RARE.001", "RARE.001.bak"}) {
    struct stat status {};
    ASSERT_EQ(stat(file, &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, longAgo[1].tv_sec) << file << " was written";
  }
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak"}));
}

// No data file: neither command makes one; the import says how to get one.
TEST_F(ExchangeTest, WithoutADataFileNothingIsMade) {
  writeFile(csvPath(), exampleCsv);
  ProgramRun exported = run({"--export"});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.out, "");
  EXPECT_EQ(exported.err, "binwise: RARE.001: no data file in this directory\n");
  ProgramRun imported = run({"--import", csvPath()});
  EXPECT_EQ(imported.status, 1);
  EXPECT_EQ(imported.err,
            "binwise: RARE.001: no data file yet; start binwise once first, which asks for the technician's name "
            "and number\n");
  EXPECT_TRUE(directoryNames().empty());
}

// A data file that a run would refuse at start is refused by both, with the
// run's message, and left as it is.
TEST_F(ExchangeTest, DataFileThatFailsToLoadIsTheFailuresMessage) {
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {"\"A TECHNICIAN   \",\"17  \",1,1,\"no\"\r\n\"AB-1\",\"A1\",5\r\n", "Input past end of file"},
      {std::string(exampleFile) + "\"BIG\",\"B1\",1E39,1,\"D\",\"1\"\r\n", "Overflow"},
  };
  writeFile(csvPath(), exampleCsv);
  for (const auto& c : cases) {
    writeFile("RARE.001", c.file);
    ProgramRun exported = run({"--export"});
    EXPECT_EQ(exported.status, 1) << c.message;
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(exported.err, "binwise: RARE.001: " + std::string(c.message) + "\n");
    ProgramRun imported = run({"--import", csvPath()});
    EXPECT_EQ(imported.status, 1) << c.message;
    EXPECT_EQ(imported.err, "binwise: RARE.001: " + std::string(c.message) + "\n");
    EXPECT_EQ(readFile("RARE.001"), c.file);
    EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
  }
  fs::remove("RARE.001");
  fs::create_directory("RARE.001");
  EXPECT_EQ(run({"--export"}).err, "binwise: RARE.001: Path/File access error\n");
}

// A file-size limit fails the import's save as a full disk would, as in a
// run: told, the data file as it was, nothing left beside it.
TEST_F(ExchangeTest, FileSizeLimitFailsTheImportAsAFullDisk) {
  writeFile("RARE.001", exampleFile);
  std::string csv = columns;
  for (int i = 1; i <= 20; ++i) csv += "P-" + std::to_string(i) + ",B1,1,2,,1.00,PART\r\n";
  writeFile(csvPath(), csv);
  // 512 bytes: room for the example file, not for twenty items.
  const std::vector<std::string> limitedImport = {"-c", "ulimit -S -f 1; exec \"$0\" --import \"$1\"", BINWISE_BINARY,
                                                  csvPath()};
  ProgramRun limited = runProgram("/bin/sh", limitedImport, directory, scratch);
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.out, "");
  EXPECT_EQ(limited.err, "binwise: RARE.001: Disk full\n");
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
}

// While a run holds the data file the import is refused and the export reads
// what is on disk; once the run has quit, the backup holds the file before.
TEST_F(ExchangeTest, ImportIsRefusedWhileTheProgramRuns) {
  writeFile("RARE.001", exampleFile);
  writeFile(csvPath(), columns + "NEW-1,A1,1,2,,1.00,NEW\r\n");
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", BINWISE_BINARY, (scratch / "run-err").string()};
  options.directory = directory.string();
  PtySession session(options);
  ASSERT_TRUE(session.waitFor("push a key"));

  ProgramRun refused = run({"--import", csvPath()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, inUse);
  EXPECT_EQ(readFile("RARE.001"), exampleFile);

  session.send("3\r");
  ASSERT_TRUE(session.waitFor(" change part quantities"));
  session.send("1\rXY-9\r7\r\r5\r");
  ASSERT_TRUE(session.waitFor("             enter number?"));
  ProgramRun exported = run({"--export"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.out, exampleCsv) << "the run's change is not saved yet";

  session.send("6\r");
  ASSERT_EQ(session.waitExit(), 0);
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);
  const std::string quit = readFile("RARE.001");
  EXPECT_NE(quit.find("\"XY-9           \",\"B3  \",7,2.5,"), std::string::npos) << quit;

  ProgramRun imported = run({"--import", csvPath()});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(readFile("RARE.001.bak"), quit);
  EXPECT_EQ(readFile("RARE.001"),
            "\"A TECHNICIAN   \",\"17  \",1,1,\"no                             \",\"no      \"\r\n"
            "\"NEW-1          \",\"A1  \",1,2,\"NEW                            \",\"1.00    \"\r\n");
  EXPECT_EQ(readFile(scratch / "run-err"), "");
}

}  // namespace
