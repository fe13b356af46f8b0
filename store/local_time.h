#pragma once
// Times as the program shows them and puts them in file names: the local
// date and time.

#include <ctime>
#include <string>

// time in local time as strftime's format makes it, at most 63 characters.
std::string localTimeText(std::time_t time, const char* format);
