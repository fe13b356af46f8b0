#pragma once
// Code page 437, the character set of the data file's texts: the glyph each
// byte shows on the screen and prints as, and the byte a typed character is
// stored as.

#include <optional>
#include <string>
#include <string_view>

// The Unicode code point that shows byte on the screen; 0 shows as a blank.
char32_t cp437Glyph(unsigned char byte);
// The byte whose glyph is codePoint (a few look-alike characters included),
// or nothing when code page 437 has no such glyph. Never gives byte 0.
std::optional<unsigned char> cp437Byte(char32_t codePoint);

// Appends codePoint, a valid Unicode code point, to out in UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);
// Appends byte's glyph to out in UTF-8: a control code's glyph too, never the
// control code itself.
void appendCp437AsUtf8(std::string& out, unsigned char byte);
// The UTF-8 text that shows text's bytes as their glyphs.
std::string cp437ToUtf8(std::string_view text);
// The bytes whose glyphs the UTF-8 text shows, as cp437Byte finds them: the
// way back from cp437ToUtf8. Each character without a byte, and each byte
// that forms no UTF-8 character, is missing.
std::string utf8ToCp437(std::string_view text, char missing);
