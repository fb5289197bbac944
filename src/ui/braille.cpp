#include "ui/braille.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tonarc {

namespace {

// The bit of each dot of a cell, by row (0-3) and column (0-1): dots 1-3
// and 4-6 down the two columns, 7 and 8 below them.
constexpr uint8_t kDotBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int peakOf(std::span<const int16_t> samples) {
  int peak = 1;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// Puts letter at its cell of the marks line; where another mark holds it,
// beside it, so that both show.
void placeMark(std::string& line, int column, char letter) {
  if (column < 0) return;
  const int n = static_cast<int>(line.size());
  for (int d = 0; d < n; ++d) {
    for (int c : {column + d, column - d}) {
      if (c >= 0 && c < n && line[static_cast<size_t>(c)] == ' ') {
        line[static_cast<size_t>(c)] = letter;
        return;
      }
    }
  }
}

// Draws the samples one to a dot column from dot column x0 on, each joined
// to the one before it (and the first to `before`, where given).
void drawPoints(BrailleCanvas& canvas, std::span<const int16_t> samples, int x0, int peak,
                std::optional<int> before) {
  const int h = canvas.dotHeight();
  std::optional<int> last = before;
  for (size_t i = 0; i < samples.size(); ++i) {
    const int y = dotRowOf(samples[i], peak, h);
    canvas.run(x0 + static_cast<int>(i), last.value_or(y), y);
    last = y;
  }
}

}  // namespace

BrailleCanvas::BrailleCanvas(int columns, int rows)
    : columns_(std::max(0, columns)),
      rows_(std::max(0, rows)),
      bits_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0) {}

void BrailleCanvas::dot(int x, int y) {
  if (x < 0 || y < 0 || x >= dotWidth() || y >= dotHeight()) return;
  bits_[static_cast<size_t>(y / 4) * static_cast<size_t>(columns_) + static_cast<size_t>(x / 2)] |=
      kDotBits[y % 4][x % 2];
}

void BrailleCanvas::run(int x, int y0, int y1) {
  if (y0 > y1) std::swap(y0, y1);
  for (int y = y0; y <= y1; ++y) dot(x, y);
}

char32_t BrailleCanvas::cell(int column, int row) const {
  return kBrailleBlank +
         bits_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

std::string BrailleCanvas::rowText(int row) const {
  std::string out;
  for (int c = 0; c < columns_; ++c) appendUtf8(out, cell(c, row));
  return out;
}

std::vector<std::string> BrailleCanvas::text() const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) rows.push_back(rowText(r));
  return rows;
}

int dotRowOf(int value, int peak, int dotHeight) {
  peak = std::max(peak, 1);
  value = std::clamp(value, -peak, peak);
  return static_cast<int>(std::lround((peak - value) * (dotHeight - 1) / (2.0 * peak)));
}

void drawWave(BrailleCanvas& canvas, std::span<const int16_t> samples) {
  const size_t n = samples.size();
  const int w = canvas.dotWidth();
  if (n == 0 || w == 0) return;
  const int peak = peakOf(samples);
  const int h = canvas.dotHeight();
  std::optional<int> last;
  for (int x = 0; x < w; ++x) {
    const size_t a = static_cast<size_t>(x) * n / static_cast<size_t>(w);
    const size_t b = std::max(a + 1, static_cast<size_t>(x + 1) * n / static_cast<size_t>(w));
    int lo = samples[a];
    int hi = samples[a];
    for (size_t i = a; i < b && i < n; ++i) {
      lo = std::min<int>(lo, samples[i]);
      hi = std::max<int>(hi, samples[i]);
    }
    int top = dotRowOf(hi, peak, h);
    int bottom = dotRowOf(lo, peak, h);
    if (last) {
      top = std::min(top, *last);
      bottom = std::max(bottom, *last);
    }
    canvas.run(x, top, bottom);
    last = dotRowOf(samples[std::min(b, n) - 1], peak, h);
  }
}

int cellOfSample(size_t i, size_t n, int columns) {
  if (n == 0 || columns <= 0) return 0;
  const size_t w = 2 * static_cast<size_t>(columns);
  const size_t x = std::min(i * w / n, w - 1);
  return static_cast<int>(x / 2);
}

WavePicture drawWaveform(std::span<const int16_t> samples, const WaveMarks& marks, int columns,
                         int rows) {
  BrailleCanvas canvas(columns, rows);
  drawWave(canvas, samples);
  WavePicture picture;
  picture.rows = canvas.text();
  picture.marks.assign(static_cast<size_t>(std::max(0, columns)), ' ');
  auto columnOf = [&](const std::optional<size_t>& at) {
    return at ? cellOfSample(*at, samples.size(), columns) : -1;
  };
  picture.startColumn = columnOf(marks.start);
  picture.loopColumn = columnOf(marks.loop);
  picture.endColumn = columnOf(marks.end);
  // The loop first: where the marks crowd, it keeps its own cell.
  placeMark(picture.marks, picture.loopColumn, 'L');
  placeMark(picture.marks, picture.startColumn, 'S');
  placeMark(picture.marks, picture.endColumn, 'E');
  return picture;
}

WavePicture drawSeam(std::span<const int16_t> beforeEnd, std::span<const int16_t> afterLoop,
                     int columns, int rows) {
  BrailleCanvas canvas(columns, rows);
  const size_t half = static_cast<size_t>(canvas.dotWidth() / 2);
  const std::span<const int16_t> left = beforeEnd.last(std::min(half, beforeEnd.size()));
  const std::span<const int16_t> right = afterLoop.first(std::min(half, afterLoop.size()));
  const int peak = std::max(peakOf(left), peakOf(right));
  const int x0 = static_cast<int>(half - left.size());
  drawPoints(canvas, left, x0, peak, std::nullopt);
  std::optional<int> joined;
  if (!left.empty()) joined = dotRowOf(left.back(), peak, canvas.dotHeight());
  drawPoints(canvas, right, static_cast<int>(half), peak, joined);
  WavePicture picture;
  picture.rows = canvas.text();
  picture.marks.assign(static_cast<size_t>(std::max(0, columns)), ' ');
  const int joint = static_cast<int>(half / 2);  // the first cell right of the joint
  if (joint > 0) picture.marks[static_cast<size_t>(joint - 1)] = '>';
  if (joint < columns) picture.marks[static_cast<size_t>(joint)] = '<';
  return picture;
}

}  // namespace tonarc
