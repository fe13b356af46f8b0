#pragma once
// The texts that numbers take on the screen, on the printer and in the data file.

#include <cstddef>
#include <cstdint>
#include <string>

// Integer format: sign position (blank or "-"), digits, one trailing blank.
// 5 -> " 5 ", -3 -> "-3 ".
std::string integerText(std::int32_t value);

// Single-precision format: sign position, at most 7 significant digits in
// plain or E notation, one trailing blank. 0.5 -> " .5 ", 1e7 -> " 1E+07 ".
std::string singleText(float value);

// The most characters of singleText: "-1.234568E+07 ".
inline constexpr std::size_t singleTextLength = 14;

// Writes singleText(value) at out, at most singleTextLength characters, and
// returns the end of what it wrote.
char* writeSingleText(char* out, float value);

// The data file's form of a number: the single-precision format without its
// sign blank and trailing blank. 0.5 -> ".5", -3 -> "-3", 12345678 -> "1.234568E+07".
std::string fileNumberText(float value);

// The most characters of a number's file form: "-1.234568E+07".
inline constexpr std::size_t fileNumberLength = 13;

// Writes fileNumberText(value) at out, at most fileNumberLength characters,
// and returns the end of what it wrote.
char* writeFileNumber(char* out, float value);

// For tests, fuzzing and benchmarks only.

// fileNumberText(value) always taken from the value's exact decimal
// expansion, without the short way for whole numbers: the reference that the
// short way is held to.
std::string exactFileNumberText(float value);
