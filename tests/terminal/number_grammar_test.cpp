#include "terminal/number_grammar.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// All that a scan tells, in one comparable text.
std::string resultOf(const NumberScan& scan) {
  const SingleValue single = singleValueOf(scan);
  const WholeValue whole = wholeValueOf(scan);
  std::uint32_t bits;
  std::memcpy(&bits, &single.value, sizeof bits);
  return "found " + std::to_string(scan.found) + " length " + std::to_string(scan.length) + " point " +
         std::to_string(scan.hasPoint) + " exponent " + std::to_string(scan.hasExponent) + " overflow " +
         std::to_string(single.overflow) + " bits " + std::to_string(bits) + " whole " +
         std::to_string(whole.tooLarge) + std::to_string(whole.wasWhole) + " " + std::to_string(whole.value);
}

// The text fed in pieces of the given size (0: whole), stopping where the
// scan says the number has ended.
std::string scannedInPieces(std::string_view text, NumberText source, std::size_t piece) {
  NumberScan scan;
  scan.source = source;
  if (piece == 0) piece = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (!scanNumberText(scan, text.substr(at, piece))) break;
  }
  return resultOf(scan);
}

// However the text is cut into pieces, the scan reads the same number, ends
// at the same place and gives the same values.
TEST(NumberGrammar, PiecesReadAsTheWholeText) {
  const std::string zeros(300, '0');
  const std::vector<std::string> texts = {
      "",
      "5",
      "-5",
      "+5",
      "12.5,",
      ".5 ",
      "-.25x",
      "5.",
      "0.0001",
      "000120",
      "1.2.3",
      "1e5",
      "1E+5x",
      "2.5D-1",
      "1e",
      "1e+",
      "1ex",
      "e5",
      "-",
      ".",
      "--5",
      "\t\n 42",
      " \r7",
      "&H1F",
      "&h1fG",
      "&O17",
      "&o8",
      "&17",
      "&",
      "&H",
      "& H1",
      "3.4028236e38",
      "-1e39",
      "1e-50",
      "16777217",
      "1234567",
      "12345678",
      "0.1234567",
      "9999999e10",
      "1e-11",
      "1" + zeros,
      "0." + zeros + "15",
      "1." + zeros + "1",
      "&H" + std::string(40, 'F'),
      "1e" + std::string(30, '9'),
      "7" + std::string(500, '1') + "e-480",
  };
  for (const NumberText source : {NumberText::typedEntry, NumberText::dataFileField}) {
    for (const std::string& text : texts) {
      const std::string whole = scannedInPieces(text, source, 0);
      for (std::size_t piece : {1, 2, 3, 7}) {
        EXPECT_EQ(scannedInPieces(text, source, piece), whole)
            << "[" << text.substr(0, 30) << "] in pieces of " << piece;
      }
    }
  }
}

TEST(NumberGrammar, EachSourceHasItsBlanksAndAmpersand) {
  const struct {
    const char* text;
    NumberText source;
    bool found;
    float value;
  } cases[] = {
      {" 5", NumberText::typedEntry, true, 5},       {" 5", NumberText::dataFileField, false, 0},
      {"\r5", NumberText::typedEntry, true, 5},      {"\r5", NumberText::dataFileField, false, 0},
      {"\t\n5", NumberText::typedEntry, true, 5},    {"\t\n5", NumberText::dataFileField, true, 5},
      {"&17", NumberText::typedEntry, true, 15},     {"&17", NumberText::dataFileField, false, 0},
      {"&O17", NumberText::dataFileField, true, 15},
  };
  for (const auto& c : cases) {
    NumberScan scan;
    scan.source = c.source;
    scanNumberText(scan, c.text);
    EXPECT_EQ(scan.found, c.found) << c.text;
    EXPECT_EQ(singleValueOf(scan).value, c.value) << c.text;
  }
}

// Short decimals take a quicker way to their float than long ones; both must
// give the float nearest the text, as from_chars does, bit for bit.
TEST(NumberGrammar, ShortDecimalsRoundAsTheirExactText) {
  std::mt19937 random(20241);
  std::uniform_int_distribution<int> digitCount(1, 8);
  std::uniform_int_distribution<int> power(-13, 13);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 1000000; ++i) {
    // Digits, a third of them with a point among them, and an exponent.
    std::string text;
    const int n = digitCount(random);
    const int point = i % 3 == 1 ? digit(random) % n : -1;
    for (int d = 0; d < n; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + digit(random));
    }
    text += 'e';
    text += std::to_string(power(random));
    float expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const SingleValue read = readFileNumber(text);
    ASSERT_FALSE(read.overflow) << text;
    ASSERT_EQ(std::memcmp(&read.value, &expected, sizeof expected), 0)
        << text << ": " << read.value << " where the nearest float is " << expected;
  }
}

}  // namespace
