#pragma once
// The data file's record line, as the program writes it: the six fields of a
// record in its order, separated by commas, ending with CR LF; texts in
// double quotes at full width, numbers in their file form. The reading side
// is store/record_reader.h.

#include <cstddef>

#include "store/inventory_table.h"
#include "terminal/number_format.h"

// Ctrl-Z: the data ends at it, wherever it stands. Never written.
inline constexpr char endOfDataMark = 26;

// The most bytes of a record line: four quoted fields, two numbers, five
// commas and the line end.
inline constexpr std::size_t longestRecordLine =
    partNumberWidth + binWidth + descriptionWidth + priceWidth + 4 * 2 + 2 * fileNumberLength + 5 + 2;

// Writes record as one line at out, at most longestRecordLine bytes, and
// returns the end of what it wrote. A double quote inside a text would end
// the field on reading, so it is written as an apostrophe.
char* writeRecordLine(char* out, const InventoryRecord& record);
