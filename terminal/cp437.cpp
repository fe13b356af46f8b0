// Code page 437 and its glyphs in Unicode.

#include "terminal/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "terminal/shown_text.h"

namespace {

// Bytes 0..31 and 127 are the PC's glyphs for the control codes; 32..126 are ASCII.
constexpr std::array<char32_t, 32> lowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr char32_t deleteGlyph = U'\u2302';

constexpr std::array<char32_t, 128> highGlyphs = {
    // 128..143
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 144..159
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // 160..175
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // 176..191
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // 192..207
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // 208..223
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // 224..239
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // 240..255
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U'\u00A0',
};

// Characters a keyboard gives for a glyph the PC shows under another code
// point: Greek beta for the sharp s, Greek mu for the micro sign, the ohm sign.
constexpr std::array<std::pair<char32_t, unsigned char>, 3> lookAlikes = {{
    {U'\u03B2', 225},
    {U'\u03BC', 230},
    {U'\u2126', 234},
}};

// Every byte but 0 with its glyph, ordered by code point for the reverse lookup.
std::array<std::pair<char32_t, unsigned char>, 255 + lookAlikes.size()> makeReverse() {
  std::array<std::pair<char32_t, unsigned char>, 255 + lookAlikes.size()> reverse{};
  size_t n = 0;
  for (int byte = 1; byte <= 255; ++byte) {
    reverse[n++] = {cp437Glyph(static_cast<unsigned char>(byte)), static_cast<unsigned char>(byte)};
  }
  for (const auto& alike : lookAlikes) reverse[n++] = alike;
  std::sort(reverse.begin(), reverse.end());
  return reverse;
}

}  // namespace

char32_t cp437Glyph(unsigned char byte) {
  if (byte < 32) return lowGlyphs[byte];
  if (byte < 127) return byte;
  if (byte == 127) return deleteGlyph;
  return highGlyphs[byte - 128];
}

std::optional<unsigned char> cp437Byte(char32_t codePoint) {
  static const auto reverse = makeReverse();
  auto found = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, unsigned char>{codePoint, 0});
  if (found == reverse.end() || found->first != codePoint) return std::nullopt;
  return found->second;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  auto put = [&](char32_t value) { out += static_cast<char>(value); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
}

void appendCp437AsUtf8(std::string& out, unsigned char byte) {
  if (byte >= 32 && byte < 127) {
    out += static_cast<char>(byte);
    return;
  }
  appendUtf8(out, cp437Glyph(byte));
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) appendCp437AsUtf8(out, static_cast<unsigned char>(byte));
  return out;
}

std::string utf8ToCp437(std::string_view text, char missing) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = utf8CharacterLength(text);
    if (length == 0) {
      out += missing;
      text.remove_prefix(1);
      continue;
    }
    const std::optional<unsigned char> byte = cp437Byte(utf8CodePoint(text, length));
    out += byte ? static_cast<char>(*byte) : missing;
    text.remove_prefix(length);
  }
  return out;
}
