#include "cli/table.h"

#include <algorithm>

namespace tonarc::cli {

size_t displayWidth(const std::string& utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string emphasised(const std::string& text, bool terminal) {
  return terminal ? "\x1b[1m" + text + "\x1b[0m" : text;
}

void Table::print(std::ostream& out, bool terminal, int indent) const {
  std::vector<size_t> widths;
  for (const Column& c : columns_) widths.push_back(displayWidth(c.heading));
  for (const auto& row : rows_) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
  }
  auto line = [&](const std::vector<std::string>& cells, bool heading) {
    std::string text(static_cast<size_t>(indent), ' ');
    for (size_t i = 0; i < columns_.size(); ++i) {
      const std::string cell = i < cells.size() ? cells[i] : std::string();
      const std::string pad(widths[i] - displayWidth(cell), ' ');
      const bool last = i + 1 == columns_.size();
      if (i > 0) text += "  ";
      if (columns_[i].align == Align::Right) {
        text += pad + cell;
      } else {
        text += cell;
        if (!last) text += pad;
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << (heading ? emphasised(text, terminal) : text) << '\n';
  };
  std::vector<std::string> headings;
  for (const Column& c : columns_) headings.push_back(c.heading);
  line(headings, true);
  for (const auto& row : rows_) line(row, false);
}

}  // namespace tonarc::cli
