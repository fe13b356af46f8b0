#include "bench/least_redraw.h"

#include <algorithm>

namespace {

using Row = std::vector<std::string>;

struct Cursor {
  int row = 1, column = 1;
  bool wrapPending = false;  // just wrote the last column: the next character goes to the next row
};

int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

// ESC [ n and a final byte, the count left out when it is 1.
int counted(int n) { return n == 1 ? 3 : 3 + digits(n); }

// ESC [ r ; c H, with the parts that default to 1 left out.
int cursorAddress(int row, int column) {
  if (column == 1) return row == 1 ? 3 : 3 + digits(row);
  return 4 + digits(row) + digits(column);
}

// Along a row: CR, BS, the relative moves, or the column address.
int horizontal(int from, int to) {
  if (from == to) return 0;
  if (to == 1) return 1;
  int best = 3 + digits(to);
  if (to > from) return std::min(best, counted(to - from));
  best = std::min({best, from - to, counted(from - to)});
  return std::min(best, 1 + counted(to - 1));
}

// Up or down a column: LFs, the relative moves, or the row address.
int vertical(int from, int to) {
  if (from == to) return 0;
  const int best = 3 + digits(to);
  if (to > from) return std::min({best, to - from, counted(to - from)});
  return std::min(best, counted(from - to));
}

// To a cell; writing on from the last column of the row above costs nothing.
int move(const Cursor& from, int row, int column, bool toWrite) {
  if (from.wrapPending && toWrite && row == from.row + 1 && column == 1) return 0;
  const int fromColumn = from.column;
  if (!from.wrapPending && from.row == row && from.column == column) return 0;
  return std::min(cursorAddress(row, column), vertical(from.row, row) + horizontal(fromColumn, column));
}

bool blank(const std::string& cell) { return cell == " "; }

// The last column holding text, 0 for a blank row.
int lastText(const Row& row) {
  for (int c = static_cast<int>(row.size()); c >= 1; --c) {
    if (!blank(row[c - 1])) return c;
  }
  return 0;
}

// Writes the given columns of row r (1-based, rising) in runs: from the end
// of one run the next is reached by writing the cells between when that is
// no dearer than moving.
int writeColumns(const Row& now, int r, const std::vector<int>& columns, Cursor& cursor) {
  int bytes = 0;
  const int width = static_cast<int>(now.size());
  for (std::size_t i = 0; i < columns.size();) {
    const int first = columns[i];
    int last = first;
    std::size_t j = i + 1;
    for (; j < columns.size(); ++j) {
      int between = 0;
      for (int c = last + 1; c < columns[j]; ++c) between += static_cast<int>(now[c - 1].size());
      if (last == width || between > horizontal(last + 1, columns[j])) break;
      last = columns[j];
    }
    bytes += move(cursor, r, first, true);
    for (int c = first; c <= last; ++c) bytes += static_cast<int>(now[c - 1].size());
    cursor = last == width ? Cursor{r, width, true} : Cursor{r, last + 1, false};
    i = j;
  }
  return bytes;
}

// Row r from old to now. With erase, the cells after its text are erased in
// one control (3 bytes) instead of written; eraseAnyway erases even when
// they show no change (the erase that also clears the rows below).
int redrawRow(const Row& old, const Row& now, int r, Cursor& cursor, bool erase, bool eraseAnyway) {
  const int width = static_cast<int>(now.size());
  const int text = lastText(now);
  std::vector<int> inText, beyond;
  for (int c = 1; c <= width; ++c) {
    if (old[c - 1] != now[c - 1]) (c <= text ? inText : beyond).push_back(c);
  }
  std::vector<int> all = inText;
  all.insert(all.end(), beyond.begin(), beyond.end());
  Cursor written = cursor;
  const int writtenBytes = writeColumns(now, r, all, written);
  if (!erase || (beyond.empty() && !eraseAnyway)) {
    cursor = written;
    return writtenBytes;
  }
  int bytes = writeColumns(now, r, inText, cursor);
  // The erase may start anywhere from the end of the text to the first change
  // after it; one that only clears the rows below may also start on the next row.
  const int latest = beyond.empty() ? width : beyond.front();
  const bool inPlace = !cursor.wrapPending && cursor.row == r && cursor.column > text && cursor.column <= latest;
  if (!inPlace) {
    std::vector<Cursor> spots;
    if (text < width) spots = {Cursor{r, text + 1, false}, Cursor{r, latest, false}};
    if (beyond.empty()) spots.push_back(Cursor{r + 1, 1, false});
    int cheapest = -1;
    Cursor chosen;
    for (const Cursor& spot : spots) {
      const int cost = move(cursor, spot.row, spot.column, false);
      if (cheapest < 0 || cost < cheapest) {
        cheapest = cost;
        chosen = spot;
      }
    }
    bytes += cheapest;
    cursor = chosen;
  }
  if (!eraseAnyway && writtenBytes <= bytes + 3) {
    cursor = written;
    return writtenBytes;
  }
  return bytes + 3;
}

// Every row from old to now, from the cursor given; with the screen below
// the last text erased at once where that is cheaper.
int redrawRows(const std::vector<Row>& old, const std::vector<Row>& now, Cursor cursor, Cursor& end) {
  const int rows = static_cast<int>(now.size());
  Cursor plain = cursor;
  int plainBytes = 0;
  for (int r = 1; r <= rows; ++r) plainBytes += redrawRow(old[r - 1], now[r - 1], r, plain, true, false);
  end = plain;

  int lastRow = 0;
  for (int r = rows; r >= 1 && lastRow == 0; --r) {
    if (lastText(now[r - 1]) > 0) lastRow = r;
  }
  bool changedBelow = false;
  for (int r = lastRow + 1; r <= rows; ++r) changedBelow = changedBelow || old[r - 1] != now[r - 1];
  if (!changedBelow) return plainBytes;
  Cursor erased = cursor;
  int erasedBytes = 0;
  for (int r = 1; r < lastRow; ++r) erasedBytes += redrawRow(old[r - 1], now[r - 1], r, erased, true, false);
  if (lastRow == 0) {
    erasedBytes += move(erased, 1, 1, false) + 3;
    erased = Cursor{1, 1, false};
  } else {
    erasedBytes += redrawRow(old[lastRow - 1], now[lastRow - 1], lastRow, erased, true, true);
  }
  if (erasedBytes < plainBytes) {
    end = erased;
    return erasedBytes;
  }
  return plainBytes;
}

}  // namespace

std::size_t leastRedrawBytes(const ScreenImage& before, const ScreenImage& after) {
  const std::vector<Row>& old = before.cells;
  const std::vector<Row>& now = after.cells;
  const int rows = static_cast<int>(now.size());
  const Cursor start{before.row, before.column, false};
  const Row blankRow(now.empty() ? 0 : now[0].size(), " ");

  auto finish = [&](int bytes, const Cursor& end) { return bytes + move(end, after.row, after.column, false); };
  Cursor end;
  int best = finish(redrawRows(old, now, start, end), end);

  // Cleared first (ESC [ 2 J, the cursor staying).
  const std::vector<Row> cleared(rows, blankRow);
  best = std::min(best, finish(4 + redrawRows(cleared, now, start, end), end));

  // Scrolled up by k first (ESC [ k S, the cursor staying).
  for (int k = 1; k < rows; ++k) {
    std::vector<Row> scrolled(old.begin() + k, old.end());
    scrolled.resize(rows, blankRow);
    best = std::min(best, finish(counted(k) + redrawRows(scrolled, now, start, end), end));
  }
  // k lines deleted (ESC [ k M) or inserted (ESC [ k L) at row r first: the
  // rows below move up or down, blank ones coming in.
  for (int r = 1; r < rows; ++r) {
    for (int k = 1; r + k <= rows; ++k) {
      const Cursor there{r, 1, false};
      const int toRow = move(start, r, 1, false) + counted(k);
      std::vector<Row> deleted(old.begin(), old.begin() + (r - 1));
      deleted.insert(deleted.end(), old.begin() + (r - 1 + k), old.end());
      deleted.resize(rows, blankRow);
      best = std::min(best, finish(toRow + redrawRows(deleted, now, there, end), end));
      std::vector<Row> inserted(old.begin(), old.begin() + (r - 1));
      inserted.insert(inserted.end(), k, blankRow);
      inserted.insert(inserted.end(), old.begin() + (r - 1), old.end() - k);
      best = std::min(best, finish(toRow + redrawRows(inserted, now, there, end), end));
    }
  }
  return static_cast<std::size_t>(best);
}
