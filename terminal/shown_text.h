#pragma once
// Text from outside the program shown to a person in a message: an argument
// or file name, a cell of an imported sheet, what lp says about a job.

#include <string>
#include <string_view>

// text with each control character (a byte below 32, or 127) as '?' and
// every other byte as it is, so that no escape sequence it holds can work on
// the terminal that shows the message.
std::string shownText(std::string_view text);
