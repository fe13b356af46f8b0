/*
 * Checks what saveDataFile puts on disk and what it leaves alone: the exact bytes, the name and
 * mode, links, and the old file when a save is refused. The tests fill the program-wide state,
 * save, and read the file back, some by way of resetProgramState and loadDataFile so that values
 * must come from the disk. A save keeps the file it replaces under the same name with .bak added,
 * so the directory's names are compared too. The last test needs no file: it compares
 * dataFileContent with and without the lines kept from the write before.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "store/data_file.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

using DataFileSave = InWorkDirectory;

// 07777 drops the file type and keeps the set-user-ID, set-group-ID and sticky bits beside the
// nine permission bits. A failed stat gives 0, because status starts zeroed.
mode_t modeOf(const char* path) {
  struct stat status {};
  stat(path, &status);
  return status.st_mode & 07777;
}

TEST_F(DataFileSave, WritesTheExampleFileByteForByte) {
  fillExample();
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001"), exampleFile);
  // With no earlier file there is no .bak, and nothing temporary may stay behind.
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
  // The header record is filled from the program-wide values.
  EXPECT_EQ(program.table[0].partNumber.str(), "A TECHNICIAN   ");
  // The header shares the item layout: itemCount 2 goes where an item has its quantity on hand,
  // and a 1 where it has the wanted one.
  EXPECT_EQ(program.table[0].have, 2);
  EXPECT_EQ(program.table[0].want, 1);
  EXPECT_EQ(program.table[0].price.str(), "no      ");
}

TEST_F(DataFileSave, HeaderAloneWithoutItemsAndNamesCutToTheirFields) {
  program.techName = "ABCDEFGHIJKLMNOPQRST";
  program.techNumber = "123456";
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001"),
            "\"ABCDEFGHIJKLMNO\",\"1234\",0,1,\"no                             \",\"no      \"\r\n");
}

TEST_F(DataFileSave, RoundTripKeepsFieldsAndSevenDigits) {
  fillExample();
  program.itemCount = 3;
  InventoryRecord& c = program.table[3];
  c.partNumber = "  lead space";
  c.bin = "";
  // Below 2^24, so a float holds it exactly; the loss comes from writing seven digits,
  // 1.234568E+07, which loads as 12345680.
  c.have = 12345678;
  c.want = -0.05f;
  c.description = "comma, inside";
  c.price = "";
  saveDataFile();
  EXPECT_NE(readFile("RARE.001").find(",1.234568E+07,-.05,"), std::string::npos);

  // Copied after the save, which fills slot 0, so that the header record can be compared as well.
  InventoryTable saved = program.table;
  resetProgramState();
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.itemCount, 3);
  EXPECT_EQ(program.techName, "A TECHNICIAN   ");
  EXPECT_EQ(program.techNumber, "17  ");
  for (int slot = 0; slot <= 3; ++slot) {
    EXPECT_EQ(program.table[slot].partNumber.str(), saved[slot].partNumber.str()) << slot;
    EXPECT_EQ(program.table[slot].bin.str(), saved[slot].bin.str()) << slot;
    EXPECT_EQ(program.table[slot].description.str(), saved[slot].description.str()) << slot;
    EXPECT_EQ(program.table[slot].price.str(), saved[slot].price.str()) << slot;
  }
  EXPECT_EQ(program.table[3].have, 12345680.0f);
  EXPECT_EQ(program.table[3].want, -0.05f);
  EXPECT_EQ(program.table[2].want, 2.5f);
}

// Fields are enclosed in double quotes, so one inside the text is swapped for an apostrophe. The
// swap is one character for one and widths hold: "7" becomes '7' and a single space fills the
// fourth place.
TEST_F(DataFileSave, DoubleQuotesAreWrittenAsApostrophes) {
  program.techName = "O\"Neil";
  program.techNumber = "\"7\"";
  program.itemCount = 1;
  program.table[1].partNumber = "\"Q\"";
  program.table[1].bin = "B";
  program.table[1].description = "6\" RULER";
  program.table[1].price = "\"";
  saveDataFile();
  EXPECT_EQ(readFile("RARE.001"),
            "\"O'Neil         \",\"'7' \",1,1,\"no                             \",\"no      \"\r\n"
            "\"'Q'            \",\"B   \",0,0,\"6' RULER                       \",\"'       \"\r\n");
  resetProgramState();
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.itemCount, 1);
  EXPECT_EQ(program.table[1].description.str(), "6' RULER                       ");
}

TEST_F(DataFileSave, ZeroBytesOfAnEmptyFileComeBackAsSpaces) {
  writeFile("RARE.001", "");
  ASSERT_TRUE(loadDataFile());
  saveDataFile();
  // The save writes the zero bytes as they are; it is the next load that turns them into spaces.
  EXPECT_EQ(readFile("RARE.001"), "\"" + std::string(15, '\0') + "\",\"" + std::string(4, '\0') +
                                      "\",0,1,\"no                             \",\"no      \"\r\n");
  resetProgramState();
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.techName, std::string(15, ' '));
  EXPECT_EQ(program.techNumber, "    ");
}

TEST_F(DataFileSave, WritesBackToTheNameItWasLoadedFrom) {
  writeFile("rare.001", exampleFile);
  ASSERT_TRUE(loadDataFile());
  program.techName = "NEW NAME";
  saveDataFile();
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"rare.001", "rare.001.bak"}));
  // 18 characters: the opening quote, 15 of the name, the closing quote and the comma.
  EXPECT_EQ(readFile("rare.001").substr(0, 18), "\"NEW NAME       \",");
}

TEST_F(DataFileSave, KeepsPermissionBits) {
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chmod("RARE.001", 0640), 0);
  fillExample();
  saveDataFile();
  EXPECT_EQ(modeOf("RARE.001"), 0640u);

  std::filesystem::remove("RARE.001");
  // With no file to take a mode from, the umask decides: 0666 without 022 is 0644. A umask holds
  // for the whole process, so the old one is put back straight after the save.
  mode_t mask = umask(022);
  saveDataFile();
  umask(mask);
  EXPECT_EQ(modeOf("RARE.001"), 0644u) << "a new file gets the usual mode";
}

TEST_F(DataFileSave, KeepsOwnerAndGroupWhereTheUserMayGiveThem) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user may give a file away";
  writeFile("RARE.001", exampleFile);
  ASSERT_EQ(chown("RARE.001", 4321, 4322), 0);
  // Done after the chown, since a change of owner can clear the set-user-ID bit in 04640.
  ASSERT_EQ(chmod("RARE.001", 04640), 0);
  fillExample();
  saveDataFile();
  struct stat status {};
  ASSERT_EQ(stat("RARE.001", &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
  EXPECT_EQ(status.st_mode & 07777, 04640u) << "the mode is set after the owner, which may clear it";
}

TEST_F(DataFileSave, KeepsASymbolicLinkAndReplacesItsTarget) {
  ASSERT_TRUE(std::filesystem::create_directory("store"));
  writeFile("store/real.001", "old");
  std::filesystem::create_symlink("store/real.001", "RARE.001");
  fillExample();
  saveDataFile();
  EXPECT_TRUE(std::filesystem::is_symlink("RARE.001"));
  EXPECT_EQ(std::filesystem::read_symlink("RARE.001"), "store/real.001");
  EXPECT_EQ(readFile("store/real.001"), exampleFile);
  EXPECT_EQ(directoryNames(), (std::set<std::string>{"RARE.001", "store"}));

  // A link whose target does not exist yet creates the target: the next run.
  std::filesystem::create_symlink("store/new.001", "rare.001");
  // Leaves the dangling rare.001 as the one matching name, so the load reports a first run and the
  // save has to go through that link.
  std::filesystem::remove("RARE.001");
  resetProgramState();
  ASSERT_FALSE(loadDataFile());
  fillExample();
  saveDataFile();
  EXPECT_TRUE(std::filesystem::is_symlink("rare.001"));
  EXPECT_EQ(readFile("store/new.001"), exampleFile);
}

TEST_F(DataFileSave, LinkIntoAMissingDirectoryIsPathNotFound) {
  std::filesystem::create_symlink("missing/real.001", "RARE.001");
  fillExample();
  EXPECT_FAILURE(saveDataFile(), "Path not found");
  EXPECT_TRUE(std::filesystem::is_symlink("RARE.001"));
  // The save neither makes the missing directory nor puts a plain file in place of the link.
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
}

TEST_F(DataFileSave, RefusesWhatCannotBeWrittenAndKeepsTheOldFile) {
  ASSERT_EQ(mkdir("RARE.001", 0755), 0);
  EXPECT_FAILURE(saveDataFile(), "Path/File access error");
  EXPECT_TRUE(std::filesystem::is_directory("RARE.001"));
  ASSERT_EQ(rmdir("RARE.001"), 0);

  // A rename would replace a pipe without complaint, so the save has to look at what bears the
  // name first.
  ASSERT_EQ(mkfifo("RARE.001", 0644), 0);
  EXPECT_FAILURE(saveDataFile(), "Path/File access error") << "a pipe";
  EXPECT_TRUE(std::filesystem::is_fifo("RARE.001"));
  ASSERT_EQ(unlink("RARE.001"), 0);

  // Marked read-only: refused even for the super-user.
  writeFile("RARE.001", "old");
  // Replacing a file takes write permission on the directory and not on the file, so the file's
  // own mode must be looked at for this to be refused.
  ASSERT_EQ(chmod("RARE.001", 0444), 0);
  EXPECT_FAILURE(saveDataFile(), "Path/File access error") << "a read-only file";
  EXPECT_EQ(readFile("RARE.001"), "old");
  EXPECT_EQ(modeOf("RARE.001"), 0444u);
  ASSERT_EQ(chmod("RARE.001", 0644), 0);

  if (geteuid() == 0) GTEST_SKIP() << "directory permissions do not bind the super-user";
  ASSERT_EQ(chmod(".", 0555), 0);
  EXPECT_FAILURE(saveDataFile(), "Path/File access error") << "a read-only directory";
  // Names in the directory can be removed again only once it is writable.
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(readFile("RARE.001"), "old");
  EXPECT_EQ(directoryNames(), std::set<std::string>{"RARE.001"});
}

// A write keeps the lines it wrote for the next; whatever changed between
// two writes, the second is what a write from nothing gives.
TEST_F(DataFileSave, WriteAfterAChangeIsAWriteFromNothing) {
  const struct {
    const char* what;
    void (*change)();
  } changes[] = {
      {"a part number", [] { program.table[5].partNumber = "CHANGED"; }},
      {"a bin", [] { program.table[5].bin = "ZZ"; }},
      {"a quantity on hand", [] { program.table[5].have += 1; }},
      {"zero of the other sign", [] { program.table[6].have = -program.table[6].have; }},
      {"a wanted quantity", [] { program.table[5].want = 2.5f; }},
      {"a description", [] { program.table[5].description = "NEW WORDS"; }},
      {"a price", [] { program.table[5].price = "9.99"; }},
      {"two records exchanged", [] { exchangeSlots(3, 9); }},
      {"the last item deleted", [] { --program.itemCount; }},
      {"an item entered", [] { listItem("NEW ONE"); }},
      {"the technician", [] { program.techName = "SOMEONE ELSE"; }},
  };
  fillEveryKindOfItem(40);
  // Gives the sign case a zero to negate: 0 and -0 compare equal, so a check by == alone would
  // take the record for unchanged.
  program.table[6].have = 0;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // The result is not wanted; the call fills the kept lines, so that the change meets them.
    dataFileContent();
    c.change();
    const std::string written = dataFileContent();
    // Drops the kept lines, so that the next call builds its content anew and serves as the
    // measure for written.
    forgetWrittenLines();
    EXPECT_EQ(written, dataFileContent());
  }
}

}  // namespace
