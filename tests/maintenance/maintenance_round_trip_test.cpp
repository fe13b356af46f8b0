// Items typed into the sections, saved to the data file and loaded again.

#include <gtest/gtest.h>

#include <string>

#include "maintenance/enter_delete_section.h"
#include "maintenance/update_section.h"
#include "store/data_file.h"
#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

// Each test in a directory of its own, so that RARE.001 is the test's.
using MaintenanceRoundTripTest = InWorkDirectory;

TEST_F(MaintenanceRoundTripTest, AddChangeDeleteSaveAndLoadKeepsWhatWasTyped) {
  terminal.press("1\r");
  terminal.press("XY-9\rB3\r0\r2\r7\rFUSER LAMP\r");
  terminal.press("AB-1234\rA12\r5\r10\r12.50\rDRUM UNIT\r");
  terminal.press("DEL-ME\rZ\r1\r1\r1\rgone\r");
  terminal.press("CAP-10UF-50V-RADIAL\rC1234\r100\r50\r\"0.15, bulk\"\rRULER 6\" STEEL\r");
  terminal.press("\r2\rDEL-ME\r3\r");
  ASSERT_EQ(enterDeleteSection(), Screen::mainMenu);

  terminal.press("1\rXY-9\r3\r\r");                    // quantity on hand
  terminal.press("2\rAB-1234\r2\r2.5\r");              // wanted quantity
  terminal.press("3\rALEXANDRA PUBLIC-SMITH\r17\r5");  // the pause's 5 answers the menu
  terminal.press("\r");
  ASSERT_EQ(updateSection(), Screen::mainMenu);
  EXPECT_EQ(program.techName, "ALEXANDRA PUBLIC-SMITH");

  terminal.press("4\rAB-1234\rZZ-1\ry\r5\r");
  ASSERT_EQ(updateSection(), Screen::mainMenu);
  terminal.press("3\r");  // the menu puts the renamed item in its place
  ASSERT_EQ(enterDeleteSection(), Screen::mainMenu);
  ASSERT_TRUE(terminal.script.empty());

  const InventoryTable before = program.table;
  saveDataFile();

  EXPECT_EQ(readFile("RARE.001"),
            "\"ALEXANDRA PUBLI\",\"17  \",3,1,\"no                             \",\"no      \"\r\n"
            "\"CAP-10UF-50V-RA\",\"C123\",100,50,\"RULER 6' STEEL                 \",\"0.15, bu\"\r\n"
            "\"XY-9           \",\"B3  \",3,2,\"FUSER LAMP                     \",\"7       \"\r\n"
            "\"ZZ-1           \",\"A12 \",5,2.5,\"DRUM UNIT                      \",\"12.50   \"\r\n");

  resetProgramState();
  ASSERT_TRUE(loadDataFile());
  EXPECT_EQ(program.itemCount, 3);
  EXPECT_EQ(program.previousCount, 3);
  EXPECT_EQ(program.techName, "ALEXANDRA PUBLI");
  EXPECT_EQ(program.techNumber, "17  ");
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    const InventoryRecord& loaded = program.table[slot];
    const InventoryRecord& saved = before[slot];
    EXPECT_EQ(loaded.partNumber.str(), saved.partNumber.str());
    EXPECT_EQ(loaded.bin.str(), saved.bin.str());
    EXPECT_EQ(loaded.have, saved.have);
    EXPECT_EQ(loaded.want, saved.want);
    EXPECT_EQ(loaded.price.str(), saved.price.str());
    if (slot != 1) {
      EXPECT_EQ(loaded.description.str(), saved.description.str());
    }
  }
  // A double quote cannot stand inside a quoted field; it comes back as an apostrophe.
  EXPECT_EQ(before[1].description.str(), padded("RULER 6\" STEEL", 31));
  EXPECT_EQ(program.table[1].description.str(), padded("RULER 6' STEEL", 31));
}

}  // namespace
