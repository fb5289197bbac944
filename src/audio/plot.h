#pragma once
// A picture of a tone for a page or a post: its waveform with start, loop
// and end lines, and the loop seam beside it, as PNG or SVG. Drawn with
// cairo, whose library is loaded when a picture is made.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "media/file_ops.h"

namespace tonarc {

enum class PlotFormat : uint8_t { Png, Svg };

// The file name's format: .png or .svg, in any case.
std::optional<PlotFormat> plotFormatOf(const std::filesystem::path& file);

constexpr const char* kCairoLibrary = "libcairo.so.2";

// Where the parts of the picture lie, in pixels from the top left.
struct PlotLayout {
  int width = 1200;
  int height = 480;
  // The waveform's panel.
  double waveLeft = 0, waveTop = 0, waveWidth = 0, waveHeight = 0;
  // The seam's panel, right of it.
  double seamLeft = 0, seamTop = 0, seamWidth = 0, seamHeight = 0;
};
PlotLayout plotLayout(int width, int height);

struct PlotRequest {
  std::span<const int16_t> samples;  // the tone's area, address 0 first
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t loop = 0;
  bool loops = true;        // false: a one-shot tone, whose loop line is left out
  std::string title;        // above the waveform
  int width = 1200;
  int height = 480;
};

// The samples the waveform's panel spans: a little of the area either side
// of start ... end, as far as the area reaches.
struct PlotRange {
  uint32_t first = 0;
  uint32_t last = 0;  // one past the last
};
PlotRange plotRange(const PlotRequest& request);
// The pixel column of the line drawn at sample address `at`.
int markerColumn(const PlotLayout& layout, const PlotRange& range, uint32_t at);

// The colours of the lines, as 8-bit RGB.
struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kStartColour{0, 153, 0};
constexpr Rgb kLoopColour{230, 115, 0};
constexpr Rgb kEndColour{204, 0, 0};

// Draws the picture into target (through a file made whole or not at
// all); why not, when it was not made.
std::optional<std::string> plotTone(const PlotRequest& request, PlotFormat format,
                                    const std::filesystem::path& target,
                                    FileOps& ops = systemFileOps());

}  // namespace tonarc
