#pragma once
// Text from outside the program shown to a person in a message: an argument
// or file name, a cell of an imported sheet, what lp says about a job. Every
// line the program writes on standard output or standard error goes through
// this rule, names where a message takes them in and the whole line where it
// is written; only the bytes of an export, which are data, do not.

#include <string>
#include <string_view>

// text with each control character as '?' and every other byte as it is, so
// that no escape sequence it holds can work on the terminal that shows the
// message. The controls are the bytes below 32 and 127, and the C1 controls
// U+0080 to U+009F, which terminals act on as on ESC sequences: in UTF-8
// (C2 80 to C2 9F) one '?' for the two bytes, and as a raw byte 0x80 to 0x9F
// of a name that is not UTF-8 (0x9B alone is CSI) one '?' each. Any other
// well-formed UTF-8 character is kept whole; bytes that form none are taken
// one by one, so that those from 0xA0 up, the letters of a Latin-1 name, stay.
// A text shown is shown again unchanged.
std::string shownText(std::string_view text);

// text of several lines with each line as shownText shows it and each line
// end ('\n') kept.
std::string shownLines(std::string_view text);

// text as shownText shows it, with every byte that forms no well-formed
// UTF-8 character as '?' too: UTF-8 without control characters, for a file
// that holds nothing else.
std::string utf8Text(std::string_view text);

// The length of the well-formed UTF-8 character that text begins with: 1 for
// a byte below 0x80, 2 to 4 for a longer one, 0 when its first byte begins
// none (a byte that is no lead, a character cut short, an overlong form, a
// surrogate, a code past U+10FFFF).
std::size_t utf8CharacterLength(std::string_view text);

// The code point of the well-formed UTF-8 character that text begins with,
// length bytes long (1 to 4), as utf8CharacterLength finds it.
char32_t utf8CodePoint(std::string_view text, std::size_t length);

// A character as a message names it: in double quotes and by its code,
// "€" (U+20AC); by its code alone, U+0009, where it does not show (a
// control, a blank of its own, an invisible mark).
std::string characterShown(char32_t c);
