#pragma once
// Pictures of samples in Unicode braille: every character cell is 2 dots
// wide and 4 high (U+2800 and the dots its low eight bits set), so a
// terminal of text shows a waveform at eight times its cell count. Pure
// drawing into cells; whoever shows them puts them on the screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tonarc {

constexpr char32_t kBrailleBlank = U'\u2800';

class BrailleCanvas {
 public:
  BrailleCanvas(int columns, int rows);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int dotWidth() const { return 2 * columns_; }
  int dotHeight() const { return 4 * rows_; }

  // Dot (x, y), y counted down from the top; a dot off the canvas is left out.
  void dot(int x, int y);
  // The dots of column x from row y0 to row y1, both included, either order.
  void run(int x, int y0, int y1);

  char32_t cell(int column, int row) const;
  // A row of cells as UTF-8.
  std::string rowText(int row) const;
  std::vector<std::string> text() const;

 private:
  int columns_;
  int rows_;
  std::vector<uint8_t> bits_;
};

// The dot row of a sample value in a picture `dotHeight` high that shows
// -peak ... +peak: +peak on the top row, -peak on the bottom one.
int dotRowOf(int value, int peak, int dotHeight);

// The samples across the canvas: each dot column shows the smallest and
// the largest of its share of them, joined to the column before, so that
// a wave of few samples is one line. Scaled to the largest magnitude of
// the samples (silence as a line through the middle).
void drawWave(BrailleCanvas& canvas, std::span<const int16_t> samples);

// The cell column of sample i of n samples spread across `columns` cells.
int cellOfSample(size_t i, size_t n, int columns);

// A waveform in cells with its marks: start, loop and end as sample
// indices into the samples drawn, each given a letter on the line below it.
struct WaveMarks {
  std::optional<size_t> start;
  std::optional<size_t> loop;
  std::optional<size_t> end;  // may be the index just past the last sample
};
struct WavePicture {
  std::vector<std::string> rows;  // UTF-8, `columns` cells each
  std::string marks;              // 'S', 'L' and 'E' under their cells, blanks between
  // The cells the marks fall in, -1 for a mark not given.
  int startColumn = -1;
  int loopColumn = -1;
  int endColumn = -1;
};
WavePicture drawWaveform(std::span<const int16_t> samples, const WaveMarks& marks, int columns,
                         int rows);

// The seam of a loop: the samples just before the end in the left half,
// the samples from the loop point on in the right half, one sample to a
// dot column, joined into one line, so that a click at the seam shows as a
// step in the middle. The marks line points '>' and '<' at the joint from
// the cells either side of it.
WavePicture drawSeam(std::span<const int16_t> beforeEnd, std::span<const int16_t> afterLoop,
                     int columns, int rows);

}  // namespace tonarc
