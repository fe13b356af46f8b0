/*
 * Turns arbitrary bytes into text fit for a message by walking them one UTF-8 character at a time.
 * The length check decides whether a character or a single stray byte comes next, and the shared
 * loop then keeps it or puts a '?' in its place. Naming a single character works from its code
 * point instead.
 */
#include "terminal/shown_text.h"

#include <cstdio>

#include "terminal/cp437.h"

std::size_t utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  if (static_cast<unsigned char>(text[0]) < 0x80) return 1;
  // Past the end this gives 0, which lies outside every range tested below, so a character cut
  // short is refused without a separate length check.
  const auto byte = [&](std::size_t i) -> unsigned {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed ranges refuse overlong forms after E0 and F0, surrogates after ED and codes
    // past U+10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

char32_t utf8CodePoint(std::string_view text, std::size_t length) {
  // The lead's own bits, then six from each byte after it.
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  // The mask keeps 5, 4 or 3 bits for lengths 2, 3 and 4. E2 82 AC gives 2, then 0x82, then
  // 0x20AC.
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return code;
}

std::string characterShown(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  const bool shows = c > 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0xA0) && c != U'\uFEFF' &&
                     !(c >= 0x2000 && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202F) && c != 0x3000;
  if (!shows) return code;
  std::string shown = "\"";
  appendUtf8(shown, c);
  return shown + "\" (" + code + ")";
}

namespace {

// text as shownText shows it; with onlyUtf8, every byte that forms no
// character as '?', else those from 0xA0 up as they are.
std::string shownCharacters(std::string_view text, bool onlyUtf8) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned code = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8CharacterLength(text.substr(at));
    if (length == 0) {
      // Only one byte is passed over, so a well-formed character right after a stray byte is still
      // found.
      shown += code <= 0x9F || onlyUtf8 ? '?' : text[at];
      ++at;
      continue;
    }
    // A lead of C2 got here with length 2, so the byte at + 1 exists.
    const bool control = code < 32 || code == 127 || (code == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F);
    if (control) {
      shown += '?';
    } else {
      shown.append(text.substr(at, length));
    }
    at += length;
  }
  return shown;
}

}  // namespace

std::string shownText(std::string_view text) { return shownCharacters(text, false); }

std::string utf8Text(std::string_view text) { return shownCharacters(text, true); }

std::string shownLines(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (;;) {
    const std::size_t end = text.find('\n');
    // The text is split before shownText sees it, because that would turn each '\n' into '?'.
    shown += shownText(text.substr(0, end));
    if (end == std::string_view::npos) return shown;
    shown += '\n';
    text.remove_prefix(end + 1);
  }
}
