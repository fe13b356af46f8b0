/*
 * Checks that fixed-width text fields cut or pad what is assigned to them, and that the shared
 * inventory table can be reset and have two slots swapped. The table tests work on the one global
 * program object, so each calls resetProgramState itself instead of relying on what an earlier
 * test left.
 */
#include "store/inventory_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FixedText, CutsOrPadsToItsWidth) {
  const struct {
    std::string text;
    std::string field;
  } cases[] = {
      {"", "    "},         {"AB", "AB  "},   {"ABCD", "ABCD"},
      {"ABCDEFGH", "ABCD"}, {"  x ", "  x "}, {std::string("\0\0", 2), std::string("\0\0  ", 4)},
  };
  // NUL bytes count as text: two of them in a width of 4 gain two spaces.
  for (const auto& c : cases) {
    FixedText<4> bin;
    bin = c.text;
    EXPECT_EQ(bin.str(), c.field) << c.text;
  }
}

TEST(FixedText, ReadsBackAtFullWidth) {
  FixedText<partNumberWidth> partNumber;
  partNumber = "AB";
  // The view includes the padding, 2 letters plus 13 spaces, so comparing with the bare text
  // fails.
  EXPECT_EQ(partNumber.view(), "AB             ");
  EXPECT_NE(partNumber.view(), "AB");

  FixedText<partNumberWidth> longer;
  longer = "ABCDEFGHIJKLMNOPQRST";
  EXPECT_EQ(longer.str(), "ABCDEFGHIJKLMNO");

  // From one field into a narrower one: the same cut.
  FixedText<binWidth> bin;
  bin = longer.view();
  EXPECT_EQ(bin.str(), "ABCD");
}

TEST(InventoryTable, StartsAllZeroAndResetsSo) {
  program.table[5].partNumber = "X";
  program.table[5].have = 3;
  program.itemCount = 5;
  program.techName = "someone";
  resetProgramState();
  // A reset field holds NUL bytes, unlike one assigned "", which holds spaces.
  EXPECT_EQ(program.table[5].partNumber.str(), std::string(partNumberWidth, '\0'));
  EXPECT_EQ(program.table[5].have, 0);
  EXPECT_EQ(program.itemCount, 0);
  EXPECT_EQ(program.previousCount, 0);
  EXPECT_EQ(program.techName, "");
  EXPECT_EQ(program.table.size(), 702u);
}

TEST(InventoryTable, ExchangeSwapsAllSixFields) {
  resetProgramState();
  InventoryRecord& a = program.table[1];
  a.partNumber = "A1";
  a.bin = "B1";
  a.have = 1;
  a.want = 2;
  a.description = "first";
  a.price = "1.00";
  // Slot 701 is the last of the 702, counted from 0.
  InventoryRecord& b = program.table[701];
  b.partNumber = "Z9";
  b.bin = "B9";
  b.have = 9;
  b.want = 8;
  b.description = "last";
  b.price = "9.99";
  // The two records differ in every field, so one left unswapped would show in slot 1.
  exchangeSlots(1, 701);
  EXPECT_EQ(program.table[1].partNumber.str(), "Z9             ");
  EXPECT_EQ(program.table[1].bin.str(), "B9  ");
  EXPECT_EQ(program.table[1].have, 9);
  EXPECT_EQ(program.table[1].want, 8);
  EXPECT_EQ(program.table[1].description.str(), "last" + std::string(27, ' '));
  EXPECT_EQ(program.table[1].price.str(), "9.99    ");
  EXPECT_EQ(program.table[701].partNumber.str(), "A1             ");
  EXPECT_EQ(program.table[701].have, 1);
  EXPECT_EQ(program.table[701].want, 2);
  EXPECT_EQ(program.table[701].price.str(), "1.00    ");
}

}  // namespace
