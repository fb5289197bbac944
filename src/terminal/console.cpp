#include "terminal/console.h"

#include "terminal/cp437.h"

namespace tonarc {

std::string CellScreen::rowText(int row) const {
  std::string text;
  for (int col = 0; col < kScreenCols; ++col) {
    const Cell& cell = at(row, col);
    if (cell.glyph != 0) {
      text += utf8FromCodePoint(cell.glyph);
    } else {
      text += utf8FromCp437(std::string(1, static_cast<char>(cell.ch)));
    }
  }
  return text;
}

}  // namespace tonarc
