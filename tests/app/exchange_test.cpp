// The inventory in and out of a spreadsheet through the built program:
// binwise --export and binwise --import, run without a terminal beside the
// data file, and beside a run that holds it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "maintenance/inventory_import.h"
#include "store/csv.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/pty_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string columns = "\xEF\xBB\xBFPart number,Bin,Have,Want,Need,Price,Description\r\n";
const std::string exampleCsv = columns +
                               "AB-1234,A12,5,10,5,12.50,DRUM UNIT\r\n"
                               "XY-9,B3,0,2.5,2,7,FUSER LAMP\r\n";

// The text pattern repeated to exactly size bytes.
std::string repeatedTo(const std::string& start, const std::string& pattern, std::size_t size) {
  std::string text = start;
  while (text.size() < size) text += pattern;
  text.resize(size);
  return text;
}

std::string repeated(const std::string& pattern, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += pattern;
  return text;
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

const char* const inUse = "binwise: RARE.001: another run of binwise is using this data file; quit it first\n";

// The program's directory is the test's own; its standard output and error
// go to files in the scratch directory beside it.
class ExchangeTest : public WithScratchDirectory {
 protected:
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

  // The command line run as runWithinMemory runs it, the program as $0.
  ProgramRun runBounded(const std::string& commandLine, const std::string& file, long& peakKiB) {
    return runWithinMemory(PEAK_MEMORY, BINWISE_BINARY, commandLine, file, directory, scratch, peakKiB);
  }

  // Runs the program as run does, but with its standard output a pipe that
  // nobody reads any more and SIGPIPE as a shell leaves it, which ends the
  // program at its first write there unless it is ignored.
  ProgramRun runIntoClosedPipe(const std::vector<std::string>& arguments) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    const std::string errPath = (scratch / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> all = {BINWISE_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ProgramRun ran;
    pid_t child = -1;
    int failed = posix_spawn(&child, BINWISE_BINARY, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed != 0) return ran;
    int status = 0;
    waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.err = readFile(errPath);
    return ran;
  }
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
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.bak", "RARE.001.history"}));
}

// The names on the import's lines reach the terminal only as shown text: a
// data file reached through a link into a folder whose name holds ESC and C1
// sequences (a title set, the screen cleared, a colour), and a CSV file there
// named with a C1 control, do nothing to the terminal.
TEST_F(ExchangeTest, NamesOnTheImportsLinesDoNothingToTheTerminal) {
  const std::string hostile =
      "\x1b]0;owned\x07\x1b[2J\xC2\x9B"
      "31m\x9B"
      "0m\xC3\xA9";
  const std::string shownFolder = (scratch / "?]0;owned??[2J?31m?0m\xC3\xA9").string();
  const fs::path folder = scratch / hostile;
  fs::create_directory(folder);
  writeFile(folder / "RARE.001", exampleFile);
  fs::create_symlink(folder / "RARE.001", "RARE.001");
  const std::string csv = (folder / "parts\xC2\x85.csv").string();
  // One quantity counted anew, so that the import writes.
  writeFile(csv, columns + "AB-1234,A12,6,10,4,12.50,DRUM UNIT\r\nXY-9,B3,0,2.5,2,7,FUSER LAMP\r\n");

  ProgramRun imported = run({"--import", csv});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(imported.out, "RARE.001: 2 items from " + shownFolder + "/parts?.csv; the file it replaced is " +
                              shownFolder + "/RARE.001.bak\n");
  EXPECT_EQ(readFile(folder / "RARE.001.bak"), exampleFile);

  // A backup that cannot be kept is named on standard error the same way.
  writeFile(folder / "RARE.001", exampleFile);
  fs::remove(folder / "RARE.001.bak");
  fs::create_directories(folder / "RARE.001.bak" / "kept");
  ProgramRun refused = run({"--import", csv});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "binwise: " + shownFolder + "/RARE.001.bak: Path/File access error\n");
  EXPECT_EQ(readFile(folder / "RARE.001"), exampleFile);
}

// A script takes status 1 to mean that nothing changed: an import that has
// replaced the data file ends with status 0 even when its line cannot be
// written (a full disk, a reader that has gone), and gives the line on
// standard error instead; a refused import still ends with status 1.
TEST_F(ExchangeTest, ImportThatReplacedTheDataFileSucceedsWhenItsLineIsLost) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  const std::string imported =
      "\"A TECHNICIAN   \",\"17  \",1,1,\"no                             \",\"no      \"\r\n"
      "\"NEW-1          \",\"A1  \",1,2,\"NEW                            \",\"1.00    \"\r\n";
  const std::string lost = "binwise: RARE.001: 1 item from " + csvPath() + "; the file it replaced is RARE.001.bak\n";
  const std::string refusal = "binwise: " + csvPath() + ":2: Have \"five\" is not a number\n";
  const struct {
    const char* what;
    bool closedPipe;  // else /dev/full
    std::string csvRow;
    int status;
    std::string err;
    std::string dataFile;
  } cases[] = {
      {"into a full disk", false, "NEW-1,A1,1,2,,1.00,NEW", 0,
       "binwise: standard output: No space left on device\n" + lost, imported},
      {"into a closed pipe", true, "NEW-1,A1,1,2,,1.00,NEW", 0, "binwise: standard output: Broken pipe\n" + lost,
       imported},
      {"refused, into a full disk", false, "NEW-1,A1,five,2,,1.00,NEW", 1, refusal, std::string(exampleFile)},
      {"refused, into a closed pipe", true, "NEW-1,A1,five,2,,1.00,NEW", 1, refusal, std::string(exampleFile)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("RARE.001", exampleFile);
    fs::remove("RARE.001.bak");
    writeFile(csvPath(), columns + c.csvRow + "\r\n");
    ProgramRun ran =
        c.closedPipe ? runIntoClosedPipe({"--import", csvPath()}) : run({"--import", csvPath()}, "/dev/full");
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(readFile("RARE.001"), c.dataFile);
  }

  // An export that cannot be written all is no success either way.
  ProgramRun exported = runIntoClosedPipe({"--export"});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.err, "binwise: standard output: Broken pipe\n");
}

// A count and a delivery through the program: their lines on standard
// output, and, once the data file is replaced, status 0 even when those
// lines are lost.
TEST_F(ExchangeTest, CountAndDeliveryFromTheCommandLine) {
  writeFile("RARE.001", exampleFile);
  writeFile(csvPath(), "Part number,Have\r\nXY-9,3\r\n");
  ProgramRun counted = run({"--count", csvPath()});
  EXPECT_EQ(counted.status, 0) << counted.err;
  EXPECT_EQ(counted.err, "");
  EXPECT_EQ(counted.out,
            "XY-9: 0 on hand, now 3\n"
            "RARE.001: 1 item counted, 1 changed; the file it replaced is RARE.001.bak\n");
  const std::string afterCount = readFile("RARE.001");
  EXPECT_NE(afterCount.find("\"XY-9           \",\"B3  \",3,2.5,"), std::string::npos) << afterCount;
  EXPECT_EQ(readFile("RARE.001.bak"), exampleFile);

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  writeFile(csvPath(), "Part number,Received\r\nXY-9,2\r\n");
  ProgramRun received = run({"--receive", csvPath()}, "/dev/full");
  EXPECT_EQ(received.status, 0);
  EXPECT_EQ(received.err,
            "binwise: standard output: No space left on device\n"
            "binwise: XY-9: 3 on hand, now 5\n"
            "binwise: RARE.001: 1 item received, 1 changed; the file it replaced is RARE.001.bak\n");
  EXPECT_NE(readFile("RARE.001").find("\"XY-9           \",\"B3  \",5,2.5,"), std::string::npos);
  EXPECT_EQ(readFile("RARE.001.bak"), afterCount);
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

// An interrupted run's work waits to be offered back: the import would slip
// in under it, and is refused until a start has settled it.
TEST_F(ExchangeTest, ImportIsRefusedWhileAnInterruptedRunsWorkWaits) {
  writeFile("RARE.001", exampleFile);
  writeFile("RARE.001.save", exampleFile);
  writeFile(csvPath(), columns + "NEW-1,A1,1,2,,1.00,NEW\r\n");

  ProgramRun refused = run({"--import", csvPath()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "binwise: RARE.001.save: the work of an interrupted run waits here; start binwise, which offers it "
            "back, then import\n");
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "RARE.001.save"}));
  EXPECT_EQ(readFile("RARE.001"), exampleFile);

  fs::remove("RARE.001.save");
  EXPECT_EQ(run({"--import", csvPath()}).status, 0);
}

// The CSV file named is read up to a limit, pipes and devices too, and its
// rows one at a time: no file makes the import hold more than a few times
// the limit, and what is too big is refused, naming the limit.
TEST_F(ExchangeTest, ImportOfAnyFileStaysWithinItsMemory) {
  writeFile("RARE.001", exampleFile);
  const std::string tooLarge = "larger than 4 MB (4000000 bytes), the most a CSV file may hold";
  const std::string header = "Part number,Bin,Have,Want,Need,Price,Description\r\n";
  // A quoted description of e acute and a doubled double quote, again and again.
  const std::string descriptionRow = "Part number,Description\r\nP-1,\"";
  const std::size_t quotedPairs = (csvFileLimit - descriptionRow.size() - 1) / 4;
  const struct {
    const char* what;
    std::string commandLine;
    std::string file;      // written to the CSV file before the run, when not empty
    std::string firstErr;  // the first line on standard error
  } cases[] = {
      {"an endless device", "exec \"$0\" --import /dev/zero", "", "binwise: /dev/zero: " + tooLarge},
      {"random bytes", "exec \"$0\" --import /dev/urandom", "", "binwise: /dev/urandom: " + tooLarge},
      {"an endless pipe", "yes 'P-1,B1,1,2,,1.00,PART' | exec \"$0\" --import /dev/stdin", "",
       "binwise: /dev/stdin: " + tooLarge},
      {"a file one byte over the limit", "exec \"$0\" --import \"$1\"",
       repeatedTo(header, "P-1,B1,1,2,,1.00,PART\r\n", csvFileLimit + 1), "binwise: " + csvPath() + ": " + tooLarge},
      // Within the limit, each made to cost the most memory as rows.
      {"one row of the most fields", "exec \"$0\" --import \"$1\"", repeatedTo(header, ",", csvFileLimit),
       "binwise: " + csvPath() + ":2: more than 1024 fields"},
      {"the most rows, every one a problem", "exec \"$0\" --import \"$1\"", repeatedTo(header, "a\"\n", csvFileLimit),
       "binwise: " + csvPath() + ":2: a double quote inside a field that does not begin with one"},
      {"the most items", "exec \"$0\" --import \"$1\"", repeatedTo("Part number\r\n", "x\n", csvFileLimit),
       "binwise: " + csvPath() + ":703: item 702: at most 701 items fit"},
      {"one quantity as long as the file", "exec \"$0\" --import \"$1\"",
       repeatedTo("Part number,Have\r\nP-1,x", "1", csvFileLimit),
       "binwise: " + csvPath() + ":2: Have \"x" + std::string(63, '1') + "...\" is not a number"},
      {"one description as long as the file", "exec \"$0\" --import \"$1\"",
       descriptionRow + repeated("\xC3\xA9\"\"", quotedPairs) + "\"",
       "binwise: " + csvPath() + ":2: Description is " + std::to_string(2 * quotedPairs) +
           " characters, at most 31 fit"},
  };
  for (const auto& c : cases) {
    if (!c.file.empty()) writeFile(csvPath(), c.file);
    long peakKiB = 0;
    ProgramRun ran = runBounded(c.commandLine, csvPath(), peakKiB);
    EXPECT_EQ(ran.status, 1) << c.what;
    EXPECT_EQ(ran.out, "") << c.what;
    EXPECT_EQ(ran.err.substr(0, ran.err.find('\n')), c.firstErr) << c.what;
    EXPECT_LE(lineCount(ran.err), importProblemsListed + 1) << c.what;
    expectWithinMemoryLimit(peakKiB, c.what);
    EXPECT_EQ(readFile("RARE.001"), exampleFile) << c.what;
  }
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
}

// The data file is read a chunk at a time into the table, whose capacity
// ends a file of more records: no data file makes either command that reads
// it hold more than a little memory.
TEST_F(ExchangeTest, DataFileOfAnySizeIsReadWithinTheCommandsMemory) {
  writeFile(csvPath(), exampleCsv);
  const std::size_t huge = 64'000'000;
  const struct {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"a million records",
       repeatedTo(std::string(exampleFile.substr(0, exampleFile.find('\n') + 1)), ",,,,,\r\n",
                  exampleFile.find('\n') + 1 + 7'000'000),
       "The data file holds more than 701 items"},
      {"a text field that is never closed", repeatedTo("\"", "x", huge), "Input past end of file"},
      {"a number field of the whole file", repeatedTo("\"A\",\"1\",", "1", huge), "Overflow"},
  };
  for (const auto& c : cases) {
    writeFile("RARE.001", c.file);
    for (const char* command : {"--export", "--import \"$1\""}) {
      long peakKiB = 0;
      ProgramRun ran = runBounded(std::string("exec \"$0\" ") + command, csvPath(), peakKiB);
      std::string where = std::string(c.what) + ", " + command;
      EXPECT_EQ(ran.status, 1) << where;
      EXPECT_EQ(ran.err, "binwise: RARE.001: " + std::string(c.message) + "\n") << where;
      expectWithinMemoryLimit(peakKiB, where);
    }
  }
  fs::remove("RARE.001");
}

}  // namespace
