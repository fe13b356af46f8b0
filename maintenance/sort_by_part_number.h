#pragma once
// Puts slots 1..itemCount in part-number order (unsigned bytes over all 15
// characters), arranging equal part numbers as the exchange sort does.
// Returns true when that moved any record.

bool sortByPartNumber();
