/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, and the
 * conversion of a whole text to UTF-8. Fixed tables pin chosen values each way, and a loop sends
 * bytes 1 to 255 through cp437Glyph and back through cp437Byte. The last test decodes with iconv,
 * so that the encoder is not judged by its own code.
 */
#include "terminal/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

TEST(Cp437, GlyphsOfKnownBytes) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {7, U'\u2022'},   {10, U'\u25D9'},  {13, U'\u266A'},
      {27, U'\u2190'},  {31, U'\u25BC'},  {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'},
      {128, U'\u00C7'}, {130, U'\u00E9'}, {158, U'\u20A7'}, {176, U'\u2591'}, {179, U'\u2502'}, {201, U'\u2554'},
      {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {230, U'\u00B5'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(cp437Glyph(c.byte)), static_cast<uint32_t>(c.glyph)) << "byte " << int(c.byte);
  }
}

// No byte may reach the terminal as a control code, and each glyph names one byte.
TEST(Cp437, EveryByteIsAPrintableGlyphThatMapsBack) {
  // Byte 0 is left out because its glyph is the blank, which maps back to 32.
  for (int byte = 1; byte <= 255; ++byte) {
    char32_t glyph = cp437Glyph(static_cast<unsigned char>(byte));
    EXPECT_GE(glyph, U' ') << "byte " << byte;
    // 0x7F to 0x9F are DEL and the C1 control codes; the check above already excludes those below
    // the blank.
    EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << "byte " << byte;
    EXPECT_EQ(cp437Byte(glyph), std::optional<unsigned char>(static_cast<unsigned char>(byte))) << "byte " << byte;
  }
}

TEST(Cp437, TypedCharacters) {
  struct Case {
    char32_t typed;
    std::optional<unsigned char> byte;
  };
  // Different characters may give one byte: U+03A9 and U+2126 both give 234, and U+03BC gives 230,
  // whose own glyph is U+00B5. Control characters give none: byte 27 has the glyph U+2190, but a
  // typed 0x1b does not lead to it.
  const Case cases[] = {
      {U'a', 97},       {U' ', 32},          {U'\u00E9', 130}, {U'\u00D1', 165}, {U'\u03A9', 234}, {U'\u2126', 234},
      {U'\u03BC', 230}, {U'\u03B2', 225},    {U'\u00A0', 255}, {U'\u263A', 1},   {U'\u20AC', {}},  {U'\u00E3', {}},
      {U'\u4E2D', {}},  {U'\U0001F600', {}}, {0, {}},          {U'\x1b', {}},    {U'\x7f', {}},    {U'\x85', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437Byte(c.typed), c.byte) << "U+" << std::hex << uint32_t(c.typed);
}

// The system's own converter reads the UTF-8 back as each byte's glyph.
TEST(Cp437, Utf8TextIsEachBytesGlyph) {
  std::string all;
  for (int byte = 0; byte <= 255; ++byte) all += static_cast<char>(byte);
  std::string text = cp437ToUtf8(all);

  // Naming the byte order keeps iconv from writing a byte order mark, which would count as a 257th
  // character.
  iconv_t toUtf32 = iconv_open("UTF-32LE", "UTF-8");
  ASSERT_NE(toUtf32, reinterpret_cast<iconv_t>(-1));
  // One element per UTF-8 byte is room enough, since every character takes at least one byte.
  std::u32string decoded(text.size(), U'\0');
  char* in = text.data();
  std::size_t inLeft = text.size();
  char* out = reinterpret_cast<char*>(decoded.data());
  std::size_t outLeft = decoded.size() * sizeof(char32_t);
  ASSERT_NE(iconv(toUtf32, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1)) << "not UTF-8";
  iconv_close(toUtf32);
  // outLeft counts unused bytes; divided by the 4 bytes of a char32_t it gives the unused elements
  // to cut off.
  decoded.resize(decoded.size() - outLeft / sizeof(char32_t));

  ASSERT_EQ(decoded.size(), 256u);
  for (int byte = 0; byte <= 255; ++byte) {
    EXPECT_EQ(static_cast<uint32_t>(decoded[byte]), static_cast<uint32_t>(cp437Glyph(static_cast<unsigned char>(byte))))
        << "byte " << byte;
  }
}

}  // namespace
