/*
 * Runs loadDataFile against files, links and other entries planted in a work directory, then looks
 * at the program-wide state it leaves. A load ends in one of three ways: true with table, count
 * and technician filled, false with nothing touched when there is no data file, or a failure with
 * a message for what exists but cannot be read whole. That state outlives a load, so the
 * table-driven tests reset it before each case, and those that replace calls in fileSystem put the
 * real ones back.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/data_file.h"
#include "store/file_system.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

using DataFileLoad = InWorkDirectory;

// A data file with a header line and the given number of item lines.
std::string fileOfItems(int items) {
  // The count field stays 0 whatever items is, so a load that gives the right count must have
  // taken it from the lines.
  std::string bytes = "\"T\",\"1\",0,1,\"no\",\"no\"\r\n";
  // Numbered from 1 to match the table, whose slot 0 holds the header: item 701 is P701 and lands
  // in slot 701.
  for (int i = 1; i <= items; ++i)
    bytes += "\"P" + std::to_string(i) + "\",\"B\"," + std::to_string(i) + ",2,\"d\",\"1\"\r\n";
  return bytes;
}

TEST_F(DataFileLoad, LoadsTheExampleFile) {
  writeFile("RARE.001", exampleFile);
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.itemCount, 2);
  EXPECT_EQ(program.previousCount, 2);
  EXPECT_EQ(program.techName, "A TECHNICIAN   ");
  EXPECT_EQ(program.techNumber, "17  ");
  const InventoryRecord& a = program.table[1];
  // Text comes back filled with spaces to its field's width: 15 for the part number, 4 for the
  // bin, 31 for the description, 8 for the price.
  EXPECT_EQ(a.partNumber.str(), "AB-1234        ");
  EXPECT_EQ(a.bin.str(), "A12 ");
  EXPECT_EQ(a.have, 5);
  EXPECT_EQ(a.want, 10);
  EXPECT_EQ(a.description.str(), "DRUM UNIT                      ");
  EXPECT_EQ(a.price.str(), "12.50   ");
  EXPECT_EQ(program.table[2].partNumber.str(), "XY-9           ");
  EXPECT_EQ(program.table[2].want, 2.5f);
  // Slot 0 keeps the header record, with the item count where an item has its quantity on hand.
  EXPECT_EQ(program.table[0].have, 2);
  EXPECT_EQ(program.table[0].description.str(), "no                             ");
}

// Only a data file that does not exist makes a first run.
TEST_F(DataFileLoad, NoFileChangesNothing) {
  const struct {
    const char* what;
    void (*make)();
  } cases[] = {
      {"no entry", [] {}},
      {"a link to nothing", [] { std::filesystem::create_symlink("gone.001", "RARE.001"); }},
      {"a link into a missing directory", [] { std::filesystem::create_symlink("gone/real.001", "rare.001"); }},
  };
  for (const auto& c : cases) {
    resetProgramState();
    for (const std::string& name : directoryNames()) std::filesystem::remove(name);
    c.make();
    std::set<std::string> before = directoryNames();
    // A marker: a load that finds no file must not even clear the technician.
    program.techName = "kept";
    EXPECT_FALSE(loadDataFile()) << c.what;
    EXPECT_EQ(program.techName, "kept") << c.what;
    EXPECT_EQ(program.itemCount, 0) << c.what;
    EXPECT_EQ(directoryNames(), before) << c.what;
  }
}

int openFailsWith(int error) {
  errno = error;
  return -1;
}

// Anything else of that name that cannot be read as a file ends the run at
// start: a first-run set-up would go on to replace it at the quit.
TEST_F(DataFileLoad, ExistingNameThatCannotBeReadIsNoFirstRun) {
  const struct {
    const char* what;
    // An ASSERT_EQ that fails in one of these lambdas returns from the lambda alone; the loop
    // below still goes on to its checks.
    void (*make)();
    const char* message;
  } cases[] = {
      {"a directory", [] { ASSERT_EQ(mkdir("RARE.001", 0755), 0); }, "Path/File access error"},
      {"a pipe", [] { ASSERT_EQ(mkfifo("RARE.001", 0644), 0); }, "Path/File access error"},
      {"a link that loops", [] { std::filesystem::create_symlink("RARE.001", "RARE.001"); }, "Path not found"},
      {"no read permission",
       [] {
         writeFile("RARE.001", exampleFile);
         // The file is there and whole. Refusing the open itself also works for the super-user,
         // whom permission bits would not stop.
         fileSystem.open = [](const char*, int, mode_t) { return openFailsWith(EACCES); };
       },
       "Path/File access error"},
      {"an unreadable medium",
       [] {
         writeFile("RARE.001", exampleFile);
         fileSystem.open = [](const char*, int, mode_t) { return openFailsWith(EIO); };
       },
       "Disk-media error"},
      {"a socket",
       [] {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "RARE.001");
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         // Closing the socket leaves the name that bind made in the directory, which is what the
         // case needs.
         close(fd);
       },
       "Path/File access error"},
  };
  for (const auto& c : cases) {
    resetProgramState();
    fileSystem = realFileSystem();
    for (const std::string& name : directoryNames()) std::filesystem::remove_all(name);
    c.make();
    std::set<std::string> before = directoryNames();
    program.techName = "before";
    EXPECT_FAILURE(loadDataFile(), c.message) << c.what;
    EXPECT_EQ(program.techName, "before") << c.what;
    EXPECT_EQ(program.itemCount, 0) << c.what;
    fileSystem = realFileSystem();
    EXPECT_EQ(directoryNames(), before) << c.what;
    struct stat status {};
    // lstat sees a link as a link, so the looping one is passed over. Only the cases that wrote a
    // regular file are read back; opening the pipe to read would wait for a writer.
    if (lstat("RARE.001", &status) == 0 && S_ISREG(status.st_mode)) {
      EXPECT_EQ(readFile("RARE.001"), exampleFile) << c.what;
    }
  }
}

// The header's own count is ignored: it says 5 in the second case, one item line follows, and 1 is
// expected. A Ctrl-Z ends the data and does not start a fourth record.
TEST_F(DataFileLoad, NumberOfLinesDecidesTheCount) {
  const struct {
    const char* what;
    std::string bytes;
    int items;
  } cases[] = {
      {"header alone", "\"ME\",\"9\",0,1,\"no\",\"no\"\r\n", 0},
      {"header count says 5", "\"ME\",\"9\",5,1,\"no\",\"no\"\r\n\"A\",\"B\",1,2,\"d\",\"p\"\r\n", 1},
      {"Ctrl-Z after the last line", fileOfItems(3) + "\x1a", 3},
      {"the full table", fileOfItems(701), 701},
  };
  for (const auto& c : cases) {
    resetProgramState();
    writeFile("RARE.001", c.bytes);
    ASSERT_TRUE(loadDataFile()) << c.what;
    EXPECT_EQ(program.itemCount, c.items) << c.what;
    EXPECT_EQ(program.previousCount, c.items) << c.what;
  }
  // Relies on the full table being the last case, as its records are still loaded after the loop.
  EXPECT_EQ(program.table[701].partNumber.str(), "P701           ");
}

TEST_F(DataFileLoad, EmptyFileGivesZeroBytesForNameAndNumber) {
  for (const char* bytes : {"", "\x1a"}) {
    resetProgramState();
    writeFile("RARE.001", bytes);
    ASSERT_TRUE(loadDataFile());
    EXPECT_EQ(program.itemCount, 0);
    // An empty file gives zero bytes here, not the spaces that fill a short field; the explicit
    // length makes the comparison cover all 15.
    EXPECT_EQ(program.techName, std::string(15, '\0'));
    EXPECT_EQ(program.techNumber, std::string(4, '\0'));
  }
}

TEST_F(DataFileLoad, FindsTheFileInAnyLetterCaseExactNameFirst) {
  writeFile("rare.001", "\"lower\",\"1\",0,1,\"no\",\"no\"\r\n");
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.techName, "lower          ");

  // The files add up from step to step. 'R' (0x52) sorts before 'r' (0x72), so Rare.001 now wins
  // over rare.001.
  writeFile("Rare.001", "\"mixed\",\"1\",0,1,\"no\",\"no\"\r\n");
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.techName, "mixed          ") << "without the exact name the lowest in byte order is taken";

  writeFile("RARE.001", "\"exact\",\"1\",0,1,\"no\",\"no\"\r\n");
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.techName, "exact          ");
}

// 1E40 is beyond single precision, which ends near 3.4E38. In the last two cases the table is
// already full, yet the broken record is reported and not the size: a further record has to be
// complete before it counts as one too many.
TEST_F(DataFileLoad, FailuresLeaveProgramAndFileAsTheyWere) {
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"record cut short", fileOfItems(2) + "\"A\",\"B\",1\r\n", "Input past end of file"},
      {"empty line at the end", fileOfItems(2) + "\r\n", "Input past end of file"},
      {"number out of range", fileOfItems(1) + "\"A\",\"B\",1E40,2,\"d\",\"p\"\r\n", "Overflow"},
      {"more items than the table holds", fileOfItems(702), "The data file holds more than 701 items"},
      {"empty line after a full table", fileOfItems(701) + "\r\n", "Input past end of file"},
      {"record cut short after a full table", fileOfItems(701) + "\"A\",\"B\",1\r\n", "Input past end of file"},
  };
  for (const auto& c : cases) {
    resetProgramState();
    program.techName = "before";
    writeFile("RARE.001", c.bytes);
    EXPECT_FAILURE(loadDataFile(), c.message) << c.what;
    EXPECT_EQ(program.techName, "before") << c.what;
    EXPECT_EQ(program.itemCount, 0) << c.what;
    // The first item line is good in every case, yet slot 1 must still hold the zero bytes of a
    // reset table: nothing of a failed load may show.
    EXPECT_EQ(program.table[1].partNumber.str(), std::string(15, '\0')) << c.what;
    EXPECT_EQ(readFile("RARE.001"), c.bytes) << c.what;
  }
}

// Calls that fail as a disk can once the data file is open.
ssize_t readFailsWithEIO(int, void*, size_t) {
  errno = EIO;
  return -1;
}
ssize_t readFailsWithENOMEM(int, void*, size_t) {
  errno = ENOMEM;
  return -1;
}
// The same EIO is expected as "Device I/O error" here but as "Disk-media error" from read, so the
// message depends on the call as well as on errno.
int fstatFailsWithEIO(int, struct stat*) {
  errno = EIO;
  return -1;
}

TEST_F(DataFileLoad, FileThatFailsOnceOpenEndsTheRunInsteadOfASetUp) {
  const struct {
    const char* what;
    void (*inject)();
    const char* message;
  } cases[] = {
      {"read, medium unreadable", [] { fileSystem.read = readFailsWithEIO; }, "Disk-media error"},
      {"read, other cause", [] { fileSystem.read = readFailsWithENOMEM; }, "Device I/O error"},
      {"status of the open file", [] { fileSystem.fstat = fstatFailsWithEIO; }, "Device I/O error"},
  };
  for (const auto& c : cases) {
    resetProgramState();
    fileSystem = realFileSystem();
    program.techName = "before";
    writeFile("RARE.001", exampleFile);
    c.inject();
    EXPECT_FAILURE(loadDataFile(), c.message) << c.what;
    EXPECT_EQ(program.techName, "before") << c.what;
    EXPECT_EQ(program.itemCount, 0) << c.what;
    fileSystem = realFileSystem();
    EXPECT_EQ(readFile("RARE.001"), exampleFile) << c.what;
  }
}

TEST_F(DataFileLoad, HostileFilesEndQuicklyWithinBoundedMemory) {
  // Tens of megabytes of good records stop at the table's end.
  std::string many = fileOfItems(701);
  // At 21 bytes a line, about 1.9 million records follow the 701 that fit.
  std::string line = "\"P\",\"B\",1,2,\"d\",\"1\"\r\n";
  many.reserve(many.size() + 40 * 1000 * 1000);
  while (many.size() < 40u * 1000 * 1000) many += line;
  writeFile("RARE.001", many);
  EXPECT_FAILURE(loadDataFile(), "The data file holds more than 701 items");

  // A line of megabytes without a line end inside a quoted field.
  writeFile("RARE.001", fileOfItems(1) + "\"" + std::string(20 << 20, 'Z'));
  // 20 << 20 is 20,971,520 bytes of a field whose closing quote never comes, which is reported
  // like a record cut short.
  EXPECT_FAILURE(loadDataFile(), "Input past end of file");
}

}  // namespace
