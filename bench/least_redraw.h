#pragma once
// The floor of a screen change's bytes: the fewest bytes that take a
// terminal from one screen to the next, with the controls of an xterm-like
// terminal (cursor address and relative moves, CR, LF, BS, erase to the end
// of the line or the screen, clearing, scrolling, deleting and inserting
// lines), everything in one colour.

#include <cstddef>
#include <string>
#include <vector>

// A screen as the terminal shows it: each cell's character as UTF-8, and the
// cursor, both numbered from 1.
struct ScreenImage {
  std::vector<std::vector<std::string>> cells;  // rows of columns
  int row = 1, column = 1;
};

// The fewest bytes in that model from before to after (of one size). Found
// by trying each way to begin (nothing, a clear, a scroll by each count,
// lines deleted or inserted at each row) and then going down the rows, each
// written in runs joined where writing the cells between is cheaper than
// moving over them, its blank end erased where that is cheaper, the screen
// below the last text erased where that is.
std::size_t leastRedrawBytes(const ScreenImage& before, const ScreenImage& after);
