#include "terminal/console.h"

#include "terminal/cp437.h"

namespace tonarc {

namespace {

void appendCell(std::string& text, const Cell& cell) {
  if (cell.glyph != 0) {
    text += utf8FromCodePoint(cell.glyph);
  } else {
    text += utf8FromCp437(std::string(1, static_cast<char>(cell.ch)));
  }
}

}  // namespace

std::string CellScreen::rowText(int row) const {
  std::string text;
  for (int col = 0; col < kScreenCols; ++col) appendCell(text, at(row, col));
  return text;
}

std::string CellScreen::statusText() const {
  std::string text = rowText(kStatusRow);
  for (int col = kScreenCols; col < statusCols(); ++col) {
    appendCell(text, statusTail[static_cast<size_t>(col - kScreenCols)]);
  }
  return text;
}

}  // namespace tonarc
