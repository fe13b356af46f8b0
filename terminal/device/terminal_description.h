#pragma once
// A look at the terminal's description before anything is sent to it.

// Why the terminal described as term, open as fd, cannot show the screen
// ("the terminal type is unknown", "the terminal cannot place the cursor"),
// or nullptr when it can; prints nothing.
const char* whyTerminalCannotShowScreen(const char* term, int fd);

// True when the description in use, the one that newterm() has read, can
// place the cursor.
bool currentTerminalCanPlaceCursor();
