#pragma once
// Code page 437: the glyph each byte shows on the screen, and the byte a typed
// character is stored as.

#include <optional>

// The Unicode code point that shows byte on the screen; 0 shows as a blank.
char32_t cp437Glyph(unsigned char byte);
// The byte whose glyph is codePoint (a few look-alike characters included),
// or nothing when code page 437 has no such glyph. Never gives byte 0.
std::optional<unsigned char> cp437Byte(char32_t codePoint);
