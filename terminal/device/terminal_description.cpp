#include "terminal/device/terminal_description.h"

#include <curses.h>
#include <term.h>

bool terminalCanShowScreen(const char* term, int fd) {
  int error = 0;  // given, so that setupterm reports instead of printing
  if (setupterm(term, fd, &error) != OK) return false;
  const char* cup = tigetstr("cup");
  const bool canPlaceCursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return canPlaceCursor;
}
