#include "maintenance/sort_by_part_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/inventory_table.h"
#include "tests/support/fixtures.h"

namespace {

// The exchange sort exactly as the section's order is defined, on whole
// records: the arrangement the fast sort has to reproduce.
void exchangeSortDirectly(InventoryTable& table, int n) {
  for (int i = 1; i < n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      if (std::memcmp(table[i].partNumber.bytes.data(), table[j].partNumber.bytes.data(), partNumberWidth) > 0) {
        std::swap(table[i], table[j]);
      }
    }
  }
}

// A fresh table of one item per part number; each record's other fields
// tell the records apart, so that equal part numbers can be followed.
void listPartNumbers(const std::vector<std::string>& partNumbers) {
  resetProgramState();
  for (std::size_t i = 0; i < partNumbers.size(); ++i) {
    listItem(partNumbers[i], std::to_string(i % 10000), static_cast<float>(i), static_cast<float>(i) / 2,
             std::to_string(i * 3), "item " + std::to_string(i));
  }
}

// One record as text, every field at full width.
std::string recordText(const InventoryRecord& record) {
  return record.partNumber.str() + "|" + record.bin.str() + "|" + std::to_string(record.have) + "|" +
         std::to_string(record.want) + "|" + record.description.str() + "|" + record.price.str();
}

// Slots 0..701 as texts.
std::vector<std::string> tableTexts(const InventoryTable& table) {
  std::vector<std::string> texts;
  for (const InventoryRecord& record : table) texts.push_back(recordText(record));
  return texts;
}

// Part numbers drawn at random from alphabet, lengths 0..maxLength.
std::vector<std::string> randomPartNumbers(unsigned seed, int count, std::string alphabet, int maxLength) {
  std::mt19937 random(seed);
  std::vector<std::string> partNumbers;
  for (int i = 0; i < count; ++i) {
    int length = static_cast<int>(random() % (maxLength + 1));
    std::string partNumber;
    for (int c = 0; c < length; ++c) partNumber += alphabet[random() % alphabet.size()];
    partNumbers.push_back(partNumber);
  }
  return partNumbers;
}

std::vector<std::string> numbered(int count, bool reversed) {
  std::vector<std::string> partNumbers;
  for (int i = 0; i < count; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "P%05d", reversed ? count - i : i);
    partNumbers.push_back(text);
  }
  return partNumbers;
}

struct Arrangement {
  const char* name;
  std::vector<std::string> partNumbers;
};

// A sorted list with one pair exchanged: at slots first and first + 1.
std::vector<std::string> sortedButOnePair(std::vector<std::string> partNumbers, std::size_t first) {
  std::sort(partNumbers.begin(), partNumbers.end());
  std::swap(partNumbers[first], partNumbers[first + 1]);
  return partNumbers;
}

TEST(SortByPartNumberTest, LeavesEveryArrangementAsTheExchangeSortDoes) {
  std::string bytesAbove127 = "A\x80\xff\xe9 z";
  // Almost in order: one pair out of place, at the start, in the middle, at the end.
  const std::vector<std::string> repeated = randomPartNumbers(7, 300, "ABC", 2);
  std::vector<Arrangement> arrangements = {
      {"one pair out of order at the start", sortedButOnePair(numbered(701, false), 0)},
      {"one pair out of order in the middle", sortedButOnePair(numbered(701, false), 350)},
      {"one pair out of order at the end", sortedButOnePair(numbered(701, false), 699)},
      {"equal part numbers, one pair out of order at the end", sortedButOnePair(repeated, 298)},
      {"out of order only in the last character", {"ABCDEFGHIJKLMNP", "ABCDEFGHIJKLMNO"}},
      {"a byte above 127 before a letter", {"\xe9", "z"}},
      {"a padded part number after a longer one", {"AB1", "AB"}},
      {"empty", {}},
      {"one", {"X"}},
      {"two equal", {"A", "A"}},
      {"equal keys jump over each other", {"B", "B", "A"}},
      {"sorted", numbered(701, false)},
      {"reversed", numbered(701, true)},
      {"random distinct",
       randomPartNumbers(1, 701, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-", 15)},
      {"many equal keys", randomPartNumbers(2, 701, "AB", 2)},
      {"many equal keys, small table", randomPartNumbers(3, 40, "AaB", 1)},
      {"all equal", std::vector<std::string>(701, "SAME")},
      {"all blank", std::vector<std::string>(300, "")},
      {"differ only in the last character", randomPartNumbers(4, 200, "xy", 1)},
      {"bytes above 127", randomPartNumbers(5, 500, bytesAbove127, 3)},
      {"long keys, equal first 8", randomPartNumbers(6, 500, "ab", 15)},
  };
  // Keys that share their first 8 or 14 characters still have to be told apart.
  for (Arrangement& arrangement : arrangements) {
    if (std::string(arrangement.name) != "differ only in the last character") continue;
    for (std::string& partNumber : arrangement.partNumbers) partNumber = "12345678901234" + partNumber;
  }

  for (const Arrangement& arrangement : arrangements) {
    SCOPED_TRACE(arrangement.name);
    listPartNumbers(arrangement.partNumbers);
    program.table[0].partNumber.assign("header");
    if (program.itemCount + 1 < tableSlots) program.table[program.itemCount + 1].description.assign("past the end");
    InventoryTable expected = program.table;
    exchangeSortDirectly(expected, program.itemCount);
    const bool moves = tableTexts(expected) != tableTexts(program.table);

    EXPECT_EQ(sortByPartNumber(), moves);

    EXPECT_EQ(tableTexts(program.table), tableTexts(expected));
  }
}

// A table already in part-number order, equal part numbers included, comes
// out record for record as it went in: nothing is exchanged.
TEST(SortByPartNumberTest, LeavesATableInOrderAsItIs) {
  std::vector<std::string> repeated = randomPartNumbers(8, 701, "AB\xe9", 3);
  std::sort(repeated.begin(), repeated.end(), [](const std::string& a, const std::string& b) {
    FixedText<partNumberWidth> x, y;
    x.assign(a);
    y.assign(b);
    return x.view() < y.view();  // by unsigned bytes over the padded field
  });
  const std::vector<std::vector<std::string>> tables = {
      repeated, numbered(701, false), std::vector<std::string>(50, "SAME"), {"AB", "AB1", "AB1", "ab", "\xe9"}};
  for (const std::vector<std::string>& partNumbers : tables) {
    SCOPED_TRACE(partNumbers.front());
    listPartNumbers(partNumbers);
    const std::vector<std::string> before = tableTexts(program.table);
    EXPECT_FALSE(sortByPartNumber());
    EXPECT_EQ(tableTexts(program.table), before);
  }
}

TEST(SortByPartNumberTest, OrdersByUnsignedBytesOverThePaddedField) {
  listPartNumbers({"a1", "B2", "AB1", "\xe9", "A10", "AB", "A1", "ABC", "abc", "9", " X"});
  sortByPartNumber();
  std::vector<std::string> order;
  for (int slot = 1; slot <= program.itemCount; ++slot) order.push_back(program.table[slot].partNumber.str());
  std::vector<std::string> expected;
  for (const char* text : {" X", "9", "A1", "A10", "AB", "AB1", "ABC", "B2", "a1", "abc", "\xe9"}) {
    FixedText<partNumberWidth> field;
    field.assign(text);
    expected.push_back(field.str());
  }
  EXPECT_EQ(order, expected);
}

TEST(SortByPartNumberTest, EqualPartNumbersNeedNotKeepTheirOrder) {
  // Worked by hand: slot 1's B meets the smaller A in slot 3 and takes its
  // place, so the second B ends before the first.
  listPartNumbers({"B", "B", "A"});
  sortByPartNumber();
  EXPECT_EQ(program.table[1].description.str().substr(0, 6), "item 2");
  EXPECT_EQ(program.table[2].description.str().substr(0, 6), "item 1");
  EXPECT_EQ(program.table[3].description.str().substr(0, 6), "item 0");
}

}  // namespace
