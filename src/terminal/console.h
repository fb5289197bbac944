#pragma once
// The PC text screen and keyboard as the rest of the program sees them: an
// 80 x 25 buffer of cells (code page 437 character, PC attribute byte) and a
// stream of DOS key bytes (a plain key is its character code, an extended key
// is 0 followed by its scan code). Backends draw the buffer and deliver keys.
//
// Everything the program needs lies in rows 0-23; row 24 holds only the
// title and version, which a terminal of 24 rows (xterm's default) goes
// without. The status line, row 23, reaches across a wider terminal.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tonarc {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
// The smallest terminal the screen fits: every row but the title row.
constexpr int kMinScreenRows = 24;
constexpr int kStatusRow = 23;
constexpr int kTitleRow = 24;
// How far the status line reaches in a terminal wider than 80 columns.
constexpr int kMaxStatusCols = 512;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  // A character code page 437 lacks (a braille dot pattern), shown in place
  // of ch when not 0; ch then holds what a terminal without it shows.
  char32_t glyph = 0;
  bool operator==(const Cell&) const = default;
};

struct CellScreen {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  // The status line's cells from column 80 on.
  std::array<Cell, kMaxStatusCols - kScreenCols> statusTail{};
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorVisible = false;
  // The terminal's size as the backend last saw it: the rows shown (24 or
  // 25) and the columns, of which the status line uses up to kMaxStatusCols.
  int shownRows = kScreenRows;
  int shownCols = kScreenCols;

  Cell& at(int row, int col) { return cells[row * kScreenCols + col]; }
  const Cell& at(int row, int col) const { return cells[row * kScreenCols + col]; }
  void clear() {
    cells.fill(Cell{});
    statusTail.fill(Cell{});
  }
  // The status line's width: the terminal's, within kMaxStatusCols.
  int statusCols() const {
    return shownCols < kScreenCols      ? kScreenCols
           : shownCols > kMaxStatusCols ? kMaxStatusCols
                                        : shownCols;
  }
  // One row as UTF-8 text, for tests and diagnostics.
  std::string rowText(int row) const;
  // The status line as far as the terminal shows it.
  std::string statusText() const;
};

// Scan codes of the extended keys the program uses.
namespace scan {
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kIns = 0x52, kDel = 0x53, kHome = 0x47, kEnd = 0x4F;
constexpr uint8_t kPgUp = 0x49, kPgDn = 0x51, kF1 = 0x3B;
}  // namespace scan

class Console {
 public:
  virtual ~Console() = default;

  CellScreen& screen() { return screen_; }
  const CellScreen& screen() const { return screen_; }

  // Makes what the buffer holds visible now (long operations call this so
  // progress shows; readKey does it before it waits).
  virtual void present() = 0;
  // Waits for the next key byte, without echo (the DOS direct console input).
  virtual uint8_t readKey() = 0;
  // Drops every key typed but not yet read.
  virtual void flushKeys() = 0;

 private:
  CellScreen screen_;
};

}  // namespace tonarc
