#include "ui/video.h"

#include <array>

namespace tonarc {

namespace {
int linear(uint16_t position) { return rowOf(position) * kScreenCols + colOf(position); }
}  // namespace

std::string fitToCells(std::string_view cp437, size_t cells, Shortening how) {
  if (cp437.size() <= cells) return std::string(cp437);
  if (cells == 0) return {};
  // The end gets the larger part, three fifths: it holds the extension and
  // what tells the names of one recording apart.
  const size_t head = how == Shortening::KeepBothEnds ? (cells - 1) * 2 / 5 : cells - 1;
  const size_t tail = cells - 1 - head;
  return std::string(cp437.substr(0, head)) + "~" + std::string(cp437.substr(cp437.size() - tail));
}

void Video::initVideo() {
  screen_.clear();
  screen_.cursorVisible = false;
  windows_.clear();
}

void Video::restoreVideo() {
  screen_.clear();
  screen_.cursorVisible = true;
  screen_.cursorRow = 0;
  screen_.cursorCol = 0;
}

void Video::placeCursor() {
  screen_.cursorRow = rowOf(cursor);
  screen_.cursorCol = colOf(cursor);
}

void Video::showCursor(bool visible) { screen_.cursorVisible = visible; }

void Video::writeLinear(int offset, uint8_t ch, uint8_t attr) {
  if (offset < 0 || offset >= kScreenRows * kScreenCols) return;
  screen_.cells[offset] = Cell{ch, attr};
}

void Video::printBraille(uint16_t position, std::string_view utf8, Colour colour) {
  int offset = linear(position);
  for (size_t i = 0; i < utf8.size(); ++offset) {
    // Braille patterns are three bytes in UTF-8; anything else is one cell.
    const auto lead = static_cast<uint8_t>(utf8[i]);
    char32_t glyph = lead;
    if (lead >= 0xE0 && i + 2 < utf8.size()) {
      const auto second = static_cast<uint8_t>(utf8[i + 1]);
      const auto third = static_cast<uint8_t>(utf8[i + 2]);
      glyph = (char32_t{lead} & 0x0F) << 12 | (char32_t{second} & 0x3F) << 6 |
              (char32_t{third} & 0x3F);
      i += 3;
    } else {
      ++i;
    }
    if (offset < 0 || offset >= kScreenRows * kScreenCols) continue;
    const bool blank = glyph == U'\u2800' || glyph == ' ';
    screen_.cells[offset] = Cell{blank ? uint8_t{' '} : uint8_t{0xF9}, attributeOf(colour),
                                 glyph < 0x80 ? char32_t{0} : glyph};
  }
}

void Video::putCell(uint16_t position, uint8_t ch, uint8_t attr) {
  writeLinear(linear(position), ch, attr);
}

void Video::printString(std::string_view text) {
  placeCursor();
  for (char c : text) {
    if (c == '\0') break;
    writeLinear(linear(cursor), static_cast<uint8_t>(c), attribute);
    ++cursor;
  }
  placeCursor();
}

void Video::repeatChar(uint8_t ch, int n) {
  int start = linear(cursor);
  for (int i = 0; i < n; ++i) writeLinear(start + i, ch, attribute);
  cursor = static_cast<uint16_t>(cursor + n);
  placeCursor();
}

void Video::printNumber(uint32_t value, int width) {
  std::array<uint8_t, 16> digits{};
  int pos = 16;
  do {
    digits[--pos] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  } while (value != 0 && pos > 0);
  int start = linear(cursor);
  for (int i = 0; i < width; ++i) writeLinear(start + i, digits[16 - width + i], attribute);
}

void Video::fillAttributes(uint16_t position, int n, uint8_t attr) {
  int start = linear(position) - 1;
  for (int i = 0; i < n; ++i) {
    int offset = start + i;
    if (offset >= 0 && offset < kScreenRows * kScreenCols) screen_.cells[offset].attr = attr;
  }
}

void Video::printNameList(std::span<const uint8_t> names, int count, int cells) {
  uint16_t saved = cursor;
  std::string line(static_cast<size_t>(cells), ' ');
  for (int k = 0; k < count; ++k) {
    bool ended = false;
    for (int i = 0; i < cells; ++i) {
      size_t index = static_cast<size_t>(k) * static_cast<size_t>(cells) + static_cast<size_t>(i);
      uint8_t b = index < names.size() ? names[index] : 0;
      if (b == 0) ended = true;
      line[static_cast<size_t>(i)] = ended ? ' ' : static_cast<char>(b);
    }
    printString(line);
    cursor = static_cast<uint16_t>(saved + (k + 1) * 0x100);
  }
  cursor = saved;
}

void Video::blankBox(int width, int height) {
  uint16_t saved = cursor;
  for (int r = 0; r < height; ++r) {
    cursor = static_cast<uint16_t>(saved + r * 0x100);
    repeatChar(' ', width);
  }
  cursor = saved;
}

void Video::openWindow(int width, int height) {
  WindowRecord record{rowOf(cursor), colOf(cursor), width + 2, height + 2, {}};
  int origin = linear(cursor);
  for (int r = 0; r < record.height; ++r) {
    for (int c = 0; c < record.width; ++c) {
      int offset = origin + r * kScreenCols + c;
      record.saved.push_back(offset >= 0 && offset < kScreenRows * kScreenCols
                                 ? screen_.cells[offset]
                                 : Cell{});
    }
  }
  windows_.push_back(std::move(record));

  auto row = [&](int r, uint8_t left, uint8_t fill, uint8_t right) {
    int base = origin + r * kScreenCols;
    writeLinear(base, left, attribute);
    for (int c = 0; c < width; ++c) writeLinear(base + 1 + c, fill, attribute);
    writeLinear(base + 1 + width, right, attribute);
  };
  row(0, 0xC9, 0xCD, 0xBB);
  for (int r = 1; r <= height; ++r) row(r, 0xBA, ' ', 0xBA);
  row(height + 1, 0xC8, 0xCD, 0xBC);

  cursor = static_cast<uint16_t>(cursor + 0x101);
  placeCursor();
}

void Video::frameTitle(uint16_t position, std::string_view title) {
  cursor = position;
  printString("\xB9 " + std::string(title) + " \xCC");
}

void Video::print(uint16_t position, std::string_view cp437, Colour colour) {
  attribute = attributeOf(colour);
  cursor = position;
  printString(cp437);
}

void Video::printNumber(uint16_t position, uint32_t value, int width, Colour colour) {
  attribute = attributeOf(colour);
  cursor = position;
  printNumber(value, width);
}

void Video::repeatChar(uint16_t position, uint8_t ch, int n, Colour colour) {
  attribute = attributeOf(colour);
  cursor = position;
  repeatChar(ch, n);
}

void Video::blankBox(uint16_t position, int width, int height, Colour colour) {
  attribute = attributeOf(colour);
  cursor = position;
  blankBox(width, height);
}

void Video::openWindow(uint16_t position, int width, int height, Colour colour,
                       std::string_view title) {
  attribute = attributeOf(colour);
  cursor = position;
  openWindow(width, height);
  if (!title.empty()) frameTitle(static_cast<uint16_t>(position + 2), title);
}

void Video::closeWindow() {
  if (windows_.empty()) return;
  const WindowRecord& record = windows_.back();
  int origin = record.row * kScreenCols + record.col;
  size_t k = 0;
  for (int r = 0; r < record.height; ++r) {
    for (int c = 0; c < record.width; ++c, ++k) {
      int offset = origin + r * kScreenCols + c;
      if (offset >= 0 && offset < kScreenRows * kScreenCols) screen_.cells[offset] = record.saved[k];
    }
  }
  windows_.pop_back();
}

}  // namespace tonarc
