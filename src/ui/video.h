#pragma once
// Text output on the cell screen: the TextCursor and TextAttribute that every
// primitive shares, and the stack of framed windows that save and restore the
// cells they cover.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console.h"

namespace tonarc {

// A screen position word: row in the high byte, column in the low byte.
constexpr uint16_t at(int row, int col) { return static_cast<uint16_t>((row << 8) + col); }
constexpr int rowOf(uint16_t position) { return position >> 8; }
constexpr int colOf(uint16_t position) { return position & 0xFF; }

// How a text too long for its field is shortened around the "~" that marks
// every shortened name on the screen: its first cells - 1 characters and the
// mark, or its start, the mark and its end, for names that differ only at
// their ends ("take-44100Hz-left.wav", "take-44100Hz-right.wav").
enum class Shortening : uint8_t { KeepStart, KeepBothEnds };

// Code page 437 text for a field of `cells` cells: as it is when it fits,
// otherwise shortened.
std::string fitToCells(std::string_view cp437, size_t cells,
                       Shortening how = Shortening::KeepStart);

class Video {
 public:
  explicit Video(CellScreen& screen) : screen_(screen) {}

  uint16_t cursor = 0;        // TextCursor
  uint8_t attribute = 0x07;   // TextAttribute
  uint16_t fieldPosition = 0; // for fillAttributes; its column counts from 1

  // Clears the screen and hides the hardware cursor (the mode set at start).
  void initVideo();
  // Clears the screen and gives the cursor back (the mode set at exit).
  void restoreVideo();

  void placeCursor();
  // The thin line cursor of a text entry, or none.
  void showCursor(bool visible);

  // Writes the bytes up to the first NUL at TextCursor; the cursor follows.
  void printString(std::string_view cp437);
  void repeatChar(uint8_t ch, int n);
  // Right-aligned in a field of width cells; only the last width digits show.
  // Neither cursor moves.
  void printNumber(uint32_t value, int width);
  void fillAttributes(uint16_t position, int n, uint8_t attr);
  // count names of `cells` bytes each (a NUL ends one early), one per row.
  void printNameList(std::span<const uint8_t> names, int count, int cells = 12);
  void blankBox(int width, int height);

  void openWindow(int width, int height);
  void closeWindow();
  int windowDepth() const { return static_cast<int>(windows_.size()); }

  // One cell written directly, for lamps and markers.
  void putCell(uint16_t position, uint8_t ch, uint8_t attr);
  CellScreen& screen() { return screen_; }

 private:
  // Writes a cell at a linear buffer offset; offsets outside the buffer drop.
  void writeLinear(int offset, uint8_t ch, uint8_t attr);

  struct WindowRecord {
    int row, col, width, height;  // frame cell and outer size
    std::vector<Cell> saved;
  };
  CellScreen& screen_;
  std::vector<WindowRecord> windows_;
};

}  // namespace tonarc
