#include "support/app_harness.h"

#include <cstdio>

#include "terminal/cp437.h"

namespace tonarc::testing {

std::string screenDiff(const CellScreen& got, const CellScreen& want) {
  std::string out;
  int shown = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& g = got.at(r, c);
      const Cell& w = want.at(r, c);
      if (g == w) continue;
      if (shown++ < 8) {
        char line[96];
        snprintf(line, sizeof line, "(%d,%d): got %02X/%02X want %02X/%02X\n", r, c, g.ch, g.attr,
                 w.ch, w.attr);
        out += line;
      }
    }
  }
  if (shown > 8) out += std::to_string(shown) + " cells differ\n";
  return out;
}

std::string AppHarness::text(int r, int col, int width) const {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(console.screen().at(r, c).ch);
  return utf8FromCp437(bytes);
}

std::string messageRow(std::string_view text) {
  std::string row = " " + std::string(text);
  row.resize(kScreenCols, ' ');
  return row;
}

}  // namespace tonarc::testing
