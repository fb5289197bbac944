#include "terminal/console.h"

#include "terminal/cp437.h"

namespace tonarc {

std::string CellScreen::rowText(int row) const {
  std::string bytes;
  for (int col = 0; col < kScreenCols; ++col) bytes += static_cast<char>(at(row, col).ch);
  return utf8FromCp437(bytes);
}

}  // namespace tonarc
