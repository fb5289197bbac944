// Braille pictures of samples as cell tables: each table is the dots the
// cells set, '#' for a dot, read back from the characters drawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/braille.h"

namespace tonarc::testing {
namespace {

// The characters of one row as code points.
std::u32string codePoints(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += b;
      i += 1;
    } else if ((b & 0xE0) == 0xC0) {
      out += static_cast<char32_t>(((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
      i += 2;
    } else {
      out += static_cast<char32_t>(((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) |
                                   (utf8[i + 2] & 0x3F));
      i += 3;
    }
  }
  return out;
}

// The picture's dots, top row first: the braille standard's dot numbering
// (1-3 and 7 down the left column, 4-6 and 8 down the right).
std::vector<std::string> dots(const std::vector<std::string>& rows) {
  static constexpr int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  std::vector<std::string> out;
  for (const std::string& row : rows) {
    const std::u32string cells = codePoints(row);
    for (int y = 0; y < 4; ++y) {
      std::string line;
      for (char32_t c : cells) {
        EXPECT_GE(c, U'\u2800');
        EXPECT_LE(c, U'\u28FF');
        for (int x = 0; x < 2; ++x) line += ((c - 0x2800) & kBit[y][x]) ? '#' : '.';
      }
      out.push_back(line);
    }
  }
  return out;
}

using Table = std::vector<std::string>;

TEST(Braille, EachDotIsItsBitOfTheBrailleBlock) {
  const std::pair<std::pair<int, int>, char32_t> cases[] = {
      {{0, 0}, U'\u2801'}, {{0, 1}, U'\u2802'}, {{0, 2}, U'\u2804'}, {{0, 3}, U'\u2840'},
      {{1, 0}, U'\u2808'}, {{1, 1}, U'\u2810'}, {{1, 2}, U'\u2820'}, {{1, 3}, U'\u2880'},
  };
  for (const auto& [at, expected] : cases) {
    BrailleCanvas canvas(1, 1);
    canvas.dot(at.first, at.second);
    EXPECT_EQ(canvas.cell(0, 0), expected) << at.first << "," << at.second;
  }
  BrailleCanvas full(2, 1);
  for (int y = 0; y < 4; ++y) full.run(1, 0, 3), full.dot(0, y);
  full.dot(9, 0);   // off the canvas: left out
  full.dot(0, -1);
  EXPECT_EQ(full.rowText(0), "\xE2\xA3\xBF\xE2\xA0\x80");  // U+28FF, U+2800
}

TEST(Braille, ASquareWaveStepsAcrossTheWholeHeight) {
  const std::vector<int16_t> square = {9000, 9000, -9000, -9000, 9000, 9000, -9000, -9000};
  BrailleCanvas canvas(4, 2);
  drawWave(canvas, square);
  EXPECT_EQ(dots(canvas.text()), (Table{
                                     "###.###.",
                                     "..#.#.#.",
                                     "..#.#.#.",
                                     "..#.#.#.",
                                     "..#.#.#.",
                                     "..#.#.#.",
                                     "..#.#.#.",
                                     "..###.##",
                                 }));
  // The same at any level: the picture is scaled to the loudest sample.
  std::vector<int16_t> quiet;
  for (int16_t s : square) quiet.push_back(static_cast<int16_t>(s / 300));
  BrailleCanvas again(4, 2);
  drawWave(again, quiet);
  EXPECT_EQ(again.text(), canvas.text());
}

TEST(Braille, ARampClimbsOneDotAColumn) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 8; ++i) ramp.push_back(static_cast<int16_t>(-7000 + 2000 * i));
  const Table climb = {
      ".......#", "......##", ".....##.", "....##..", "...##...", "..##....", ".##.....", "##......",
  };
  BrailleCanvas canvas(4, 2);
  drawWave(canvas, ramp);
  EXPECT_EQ(dots(canvas.text()), climb);
  // Twice the samples: each column shows the two of its share.
  std::vector<int16_t> dense;
  for (int16_t s : ramp) dense.insert(dense.end(), {s, s});
  BrailleCanvas denser(4, 2);
  drawWave(denser, dense);
  EXPECT_EQ(dots(denser.text()), climb);
  // Silence is a line through the middle.
  BrailleCanvas silent(4, 2);
  drawWave(silent, std::vector<int16_t>(40, 0));
  EXPECT_EQ(dots(silent.text()), (Table{"........", "........", "........", "........",
                                        "########", "........", "........", "........"}));
}

TEST(Braille, TheMarksFallUnderTheirCells) {
  const std::vector<int16_t> samples(64, 0);
  WaveMarks marks;
  marks.start = 0;
  marks.loop = 20;
  marks.end = 64;  // just past the last sample: the last cell
  WavePicture picture = drawWaveform(samples, marks, 8, 1);
  EXPECT_EQ(picture.marks, "S L    E");
  EXPECT_EQ(picture.startColumn, 0);
  EXPECT_EQ(picture.loopColumn, 2);
  EXPECT_EQ(picture.endColumn, 7);
  // A loop at the start: both show, the loop in its own cell.
  marks.loop = 0;
  picture = drawWaveform(samples, marks, 8, 1);
  EXPECT_EQ(picture.marks, "LS     E");
  // No loop given: no L.
  marks.loop.reset();
  EXPECT_EQ(drawWaveform(samples, marks, 8, 1).marks, "S      E");
  EXPECT_EQ(drawWaveform(samples, marks, 8, 1).loopColumn, -1);
}

TEST(Braille, ASeamWithoutAStepIsOneLine) {
  const std::vector<int16_t> before = {-9000, -7000, -5000, -3000, -1000};  // the first is left out
  const std::vector<int16_t> after = {1000, 3000, 5000, 7000, 9000};        // the last is left out
  const WavePicture seam = drawSeam(before, after, 4, 2);
  EXPECT_EQ(dots(seam.rows), (Table{
                                 ".......#",
                                 "......##",
                                 ".....##.",
                                 "....##..",
                                 "...##...",
                                 "..##....",
                                 ".##.....",
                                 "##......",
                             }));
  EXPECT_EQ(seam.marks, " >< ");
}

TEST(Braille, ASeamWithAStepShowsItAtTheJoint) {
  // A ramp whose loop starts it again: the click is the drop at the joint.
  const std::vector<int16_t> ramp = {-7000, -5000, -3000, -1000};
  const WavePicture seam = drawSeam(ramp, ramp, 4, 2);
  EXPECT_EQ(dots(seam.rows), (Table{
                                 "........",
                                 "........",
                                 "........",
                                 "........",
                                 "...##..#",
                                 "..###.##",
                                 ".##.###.",
                                 "##..##..",
                             }));
  // Fewer samples than half the width: the before side keeps to the joint.
  const WavePicture few = drawSeam(std::vector<int16_t>{-7000}, std::vector<int16_t>{-7000}, 4, 2);
  EXPECT_EQ(dots(few.rows)[7], "...##...");
}

}  // namespace
}  // namespace tonarc::testing
