#include "terminal/device/terminal_description.h"

#include <curses.h>
#include <term.h>

const char* whyTerminalCannotShowScreen(const char* term, int fd) {
  int error = 0;  // given, so that setupterm reports instead of printing
  if (setupterm(term, fd, &error) != OK) {
    // 1: a hard-copy terminal; 0 and -1: no description of it, or none at all.
    return error == 1 ? "the terminal cannot place the cursor" : "the terminal type is unknown";
  }
  const bool usable = currentTerminalCanPlaceCursor();
  del_curterm(cur_term);
  return usable ? nullptr : "the terminal cannot place the cursor";
}

bool currentTerminalCanPlaceCursor() {
  const char* cup = tigetstr("cup");
  return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}
