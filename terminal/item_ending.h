#pragma once
// How a printed item ends, on the screen and on the printer alike.

// The next item continues on its line, or the line ends.
enum class Ending { joined, endOfLine };
