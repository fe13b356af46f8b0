#pragma once
// A look at the terminal's description before anything is sent to it.

// True when the description of term is known and can place the cursor, so
// that the screen can be shown on the terminal open as fd; prints nothing.
bool terminalCanShowScreen(const char* term, int fd);
