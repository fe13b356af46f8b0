#pragma once
// One item as a line of the maintenance screens, under their headings.

#include <string_view>

// Prints slot's part number, bin, have, want and price, then gap and the
// description, which moves to the next line when it does not fit.
void showRecordLine(int slot, std::string_view gap);
