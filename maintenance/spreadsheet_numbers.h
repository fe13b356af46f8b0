#pragma once
// What a spreadsheet does to a text that it takes for a number when it shows
// and saves the sheet again: "00123" comes back as 123, "12.50" as 12.5 and
// a long "123456789012" may come back in E notation as 1.23457E+11. A part
// number or a bin changed so is lost data, which the import looks for.

#include <span>
#include <string_view>

enum class SpreadsheetChange {
  none,                     // shown is not original changed so, or is original itself
  leadingZeros,             // "00123" shown as "123"
  trailingZeros,            // "12.50" or "12." shown as "12.5" or "12"
  leadingAndTrailingZeros,  // "007.50" shown as "7.5"
  rewritten,                // ".5" shown as "0.5"
  eNotation,                // "123456789012" shown as "1.23457E+11", rounded to its digits
};

// How shown is original as a spreadsheet that took original for a number
// shows it: original a plain decimal number (an optional "-", digits and at
// most one point) and shown the same value written as a spreadsheet writes
// numbers (no leading zeros, no trailing zeros after the point, "0" before
// it), or in E notation rounded to the digits it shows.
SpreadsheetChange spreadsheetChange(std::string_view original, std::string_view shown);

// What a problem says of a change other than none: "with its leading zeros
// dropped by a spreadsheet".
std::string_view spreadsheetChangeText(SpreadsheetChange change);

// True when a and b are both plain decimal numbers of the same value, as
// "12.50" and "12.5", or "0.5" and ".5".
bool sameDecimalValue(std::string_view a, std::string_view b);

// One of the texts a sheet is compared with, and how a spreadsheet changed it.
struct LookAlike {
  std::string_view original;
  SpreadsheetChange change = SpreadsheetChange::none;
};

// The first of existing that shown is as a spreadsheet changes numbers, when
// shown is none of existing itself; change none otherwise.
LookAlike spreadsheetLookAlike(std::string_view shown, std::span<const std::string_view> existing);
