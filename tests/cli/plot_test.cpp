// tonarc plot and show --wave: the picture read back (a PNG decoded with
// cairo) has the start, loop and end lines where those samples fall, and
// the braille picture marks them under their cells.

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/plot.h"
#include "cli_support.h"
#include "support/scratch_dir.h"
#include "support/sounding_disk.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// Slot 1: a 30,000-sample area (3 units) with start 3000, loop 12000 and
// end 27000; slot 2 the same as a one shot.
std::vector<uint8_t> plottedImage() {
  DiskBuilder disk;
  MadeTone t;
  t.name = "PLOTTED";
  t.units = 3;
  t.start = 3000;
  t.end = 27000;
  t.loop = 12000;
  t.samples = periodicSine(36864, 300, 12000);
  addMadeTone(disk, t);
  t.slot = 1;
  t.name = "ONCE";
  t.firstUnit = 3;
  t.loopMode = 2;
  addMadeTone(disk, t);
  return disk.bytes();
}

// The pixel columns of a row of the picture whose colour is `c`.
std::vector<int> columnsOf(cairo_surface_t* png, int row, Rgb c) {
  const unsigned char* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  std::vector<int> columns;
  for (int x = 0; x < cairo_image_surface_get_width(png); ++x) {
    uint32_t pixel;
    std::memcpy(&pixel, data + static_cast<size_t>(row) * stride + 4 * x, 4);
    if (((pixel >> 16) & 0xFF) == c.r && ((pixel >> 8) & 0xFF) == c.g && (pixel & 0xFF) == c.b) {
      columns.push_back(x);
    }
  }
  return columns;
}

TEST(CliPlot, ThePngHasItsLinesWhereStartLoopAndEndFall) {
  ScratchDir dir;
  const std::string image = dir.write("tones.img", plottedImage()).string();
  const std::string png = (dir / "tone.png").string();
  Cli cli;
  CliResult r = cli.run({"plot", image, "PLOTTED", "-o", png});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, png + ": slot 1 (PLOTTED), start 3000, loop 12000, end 27000\n");

  cairo_surface_t* picture = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(picture);
  EXPECT_EQ(cairo_image_surface_get_width(picture), 1200);
  EXPECT_EQ(cairo_image_surface_get_height(picture), 480);
  // The panel spans 2400-27600 (a fortieth of the range either side); each
  // line lies where its sample falls across the panel's width.
  const PlotLayout layout = plotLayout(1200, 480);
  const int row = static_cast<int>(layout.waveTop + layout.waveHeight) - 3;
  auto expected = [&](double sample) {
    return static_cast<int>(layout.waveLeft + (sample - 2400) * layout.waveWidth / 25200);
  };
  EXPECT_EQ(columnsOf(picture, row, kStartColour), std::vector<int>{expected(3000)});
  EXPECT_EQ(columnsOf(picture, row, kLoopColour), std::vector<int>{expected(12000)});
  EXPECT_EQ(columnsOf(picture, row, kEndColour), std::vector<int>{expected(27000)});
  cairo_surface_destroy(picture);

  // Bigger on request; a one shot has no loop line.
  r = cli.run({"plot", image, "ONCE", "-o", png, "--force", "--size", "1600x600"});
  ASSERT_EQ(r.status, 0) << r.err;
  picture = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(picture), 1600);
  const PlotLayout big = plotLayout(1600, 600);
  const int bigRow = static_cast<int>(big.waveTop + big.waveHeight) - 3;
  EXPECT_EQ(columnsOf(picture, bigRow, kStartColour).size(), 1u);
  EXPECT_TRUE(columnsOf(picture, bigRow, kLoopColour).empty());
  cairo_surface_destroy(picture);
}

TEST(CliPlot, SvgByItsNameAndRefusals) {
  ScratchDir dir;
  const std::string image = dir.write("tones.img", plottedImage()).string();
  Cli cli;
  const std::string svg = (dir / "tone.SVG").string();
  ASSERT_EQ(cli.run({"plot", image, "1", "-o", svg}).status, 0);
  const auto bytes = ScratchDir::read(svg);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  // Another ending, an existing file, a size that is none.
  const std::string jpg = (dir / "tone.jpg").string();
  CliResult r = cli.run({"plot", image, "1", "-o", jpg});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + jpg + ": the picture's name ends in .png or .svg\n");
  r = cli.run({"plot", image, "1", "-o", svg});
  EXPECT_EQ(r.err, "tonarc: " + svg + ": already exists (--force replaces it)\n");
  r = cli.run({"plot", image, "1", "-o", svg, "--force", "--size", "12x"});
  EXPECT_EQ(r.err, "tonarc: --size: '12x' is no size: WxH, 200x120 to 8000x8000\n");
  EXPECT_EQ(ScratchDir::read(svg), bytes);
  EXPECT_FALSE(fs::exists(jpg));
}

TEST(CliShowWave, TheBrailleWaveformMarksStartLoopAndEnd) {
  ScratchDir dir;
  const std::string image = dir.write("tones.img", plottedImage()).string();
  Cli cli;
  CliResult r = cli.run({"show", image, "PLOTTED", "--wave"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto text = lines(r.out);
  ASSERT_GE(text.size(), 18u);
  EXPECT_EQ(text[0], image + " slot 1 (PLOTTED): start 3000, loop 12000, end 27000, Forward");
  // Eight rows of 64 braille cells, three bytes each in UTF-8.
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(text[row].size(), 64u * 3) << row;
  // The range is 3000-27000: the loop is 9000 in, at cell 9000 * 128 / 24000 / 2.
  EXPECT_EQ(text[9], "S" + std::string(23, ' ') + "L" + std::string(38, ' ') + "E");
  EXPECT_EQ(text[10], "loop seam: 32 samples before the end > < 32 from the loop point");
  for (int row = 11; row <= 16; ++row) EXPECT_EQ(text[row].size(), 32u * 3) << row;
  EXPECT_EQ(text[17], std::string(15, ' ') + "><");
  // 15,000 samples of a 300-sample period: the seam joins without a step.
  EXPECT_EQ(text[18], "seam error 0 (value 0, slope 0)");
  // A one shot has no loop to mark and no seam.
  r = cli.run({"show", image, "ONCE", "--wave"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).size(), 10u);
  EXPECT_EQ(lines(r.out)[9], "S" + std::string(62, ' ') + "E");
  // A picture or JSON, not both.
  EXPECT_EQ(cli.run({"show", image, "1", "--wave", "--json"}).status, 2);
}

}  // namespace
}  // namespace tonarc::testing
