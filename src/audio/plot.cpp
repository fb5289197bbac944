#include "audio/plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/loop_analysis.h"
#include "media/safe_file.h"
#include "media/shared_library.h"

namespace tonarc {

namespace {

// The calls of cairo's C interface this program makes, declared here: the
// interface is stable, and building then needs no cairo headers and the
// program no link to the library.
struct cairo_t;
struct cairo_surface_t;
using cairo_status_t = int;
using WriteFn = cairo_status_t (*)(void*, const unsigned char*, unsigned int);
constexpr cairo_status_t kStatusSuccess = 0;
constexpr cairo_status_t kStatusWriteError = 11;
constexpr int kFormatRgb24 = 1;
constexpr int kAntialiasNone = 1;
constexpr int kAntialiasDefault = 0;

struct TextExtents {  // cairo_text_extents_t
  double xBearing, yBearing, width, height, xAdvance, yAdvance;
};

struct CairoCalls {
  cairo_surface_t* (*imageSurfaceCreate)(int, int, int);
  cairo_surface_t* (*svgSurfaceCreateForStream)(WriteFn, void*, double, double);
  cairo_status_t (*surfaceWriteToPngStream)(cairo_surface_t*, WriteFn, void*);
  void (*surfaceFinish)(cairo_surface_t*);
  void (*surfaceDestroy)(cairo_surface_t*);
  cairo_status_t (*surfaceStatus)(cairo_surface_t*);
  cairo_t* (*create)(cairo_surface_t*);
  void (*destroy)(cairo_t*);
  cairo_status_t (*status)(cairo_t*);
  const char* (*statusToString)(cairo_status_t);
  void (*setSourceRgb)(cairo_t*, double, double, double);
  void (*setLineWidth)(cairo_t*, double);
  void (*setAntialias)(cairo_t*, int);
  void (*setDash)(cairo_t*, const double*, int, double);
  void (*moveTo)(cairo_t*, double, double);
  void (*lineTo)(cairo_t*, double, double);
  void (*rectangle)(cairo_t*, double, double, double, double);
  void (*stroke)(cairo_t*);
  void (*fill)(cairo_t*);
  void (*paint)(cairo_t*);
  void (*selectFontFace)(cairo_t*, const char*, int, int);
  void (*setFontSize)(cairo_t*, double);
  void (*showText)(cairo_t*, const char*);
  void (*textExtents)(cairo_t*, const char*, TextExtents*);
  // Optional: the caches of fonts let go once the picture is made, so that
  // a leak checker sees nothing of them.
  void (*resetStaticData)();
  void (*fontconfigFini)();
};

std::optional<CairoCalls> loadCairo() {
  auto opened = SharedLibrary::open(kCairoLibrary, "cairo");
  auto* library = std::get_if<SharedLibrary>(&opened);
  if (library == nullptr) return std::nullopt;
  CairoCalls c{};
  library->resolve("cairo_image_surface_create", c.imageSurfaceCreate);
  library->resolve("cairo_svg_surface_create_for_stream", c.svgSurfaceCreateForStream);
  library->resolve("cairo_surface_write_to_png_stream", c.surfaceWriteToPngStream);
  library->resolve("cairo_surface_finish", c.surfaceFinish);
  library->resolve("cairo_surface_destroy", c.surfaceDestroy);
  library->resolve("cairo_surface_status", c.surfaceStatus);
  library->resolve("cairo_create", c.create);
  library->resolve("cairo_destroy", c.destroy);
  library->resolve("cairo_status", c.status);
  library->resolve("cairo_status_to_string", c.statusToString);
  library->resolve("cairo_set_source_rgb", c.setSourceRgb);
  library->resolve("cairo_set_line_width", c.setLineWidth);
  library->resolve("cairo_set_antialias", c.setAntialias);
  library->resolve("cairo_set_dash", c.setDash);
  library->resolve("cairo_move_to", c.moveTo);
  library->resolve("cairo_line_to", c.lineTo);
  library->resolve("cairo_rectangle", c.rectangle);
  library->resolve("cairo_stroke", c.stroke);
  library->resolve("cairo_fill", c.fill);
  library->resolve("cairo_paint", c.paint);
  library->resolve("cairo_select_font_face", c.selectFontFace);
  library->resolve("cairo_set_font_size", c.setFontSize);
  library->resolve("cairo_show_text", c.showText);
  library->resolve("cairo_text_extents", c.textExtents);
  if (!library->missing.empty()) return std::nullopt;
  // A handle's dlsym looks through the libraries it loaded, fontconfig too.
  library->resolveOptional("cairo_debug_reset_static_data", c.resetStaticData);
  library->resolveOptional("FcFini", c.fontconfigFini);
  return c;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    return kStatusWriteError;
  }
  return kStatusSuccess;
}

constexpr int kSeamSamples = 48;  // each side of the seam

class Painter {
 public:
  Painter(const CairoCalls& c, cairo_t* cr) : c_(c), cr_(cr) {}

  void colour(Rgb rgb) { c_.setSourceRgb(cr_, rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0); }
  void grey(double level) { c_.setSourceRgb(cr_, level, level, level); }
  void line(double x0, double y0, double x1, double y1, double width) {
    c_.setLineWidth(cr_, width);
    c_.moveTo(cr_, x0, y0);
    c_.lineTo(cr_, x1, y1);
    c_.stroke(cr_);
  }
  void box(double x, double y, double w, double h, bool filled) {
    c_.rectangle(cr_, x, y, w, h);
    if (filled) {
      c_.fill(cr_);
    } else {
      c_.setLineWidth(cr_, 1.0);
      c_.stroke(cr_);
    }
  }
  void text(double x, double y, double size, const std::string& words) {
    c_.selectFontFace(cr_, "sans-serif", 0, 0);
    c_.setFontSize(cr_, size);
    c_.moveTo(cr_, x, y);
    c_.showText(cr_, words.c_str());
  }
  double textWidth(double size, const std::string& words) {
    c_.selectFontFace(cr_, "sans-serif", 0, 0);
    c_.setFontSize(cr_, size);
    TextExtents e{};
    c_.textExtents(cr_, words.c_str(), &e);
    return e.xAdvance;
  }
  // A pixel's column exactly, whatever the scale: for the marker lines.
  void crisp(bool on) { c_.setAntialias(cr_, on ? kAntialiasNone : kAntialiasDefault); }
  void dashes(bool on) {
    const double pattern[2] = {4.0, 3.0};
    c_.setDash(cr_, pattern, on ? 2 : 0, 0.0);
  }
  // A polyline through the points.
  void path(const std::vector<std::pair<double, double>>& points, double width) {
    if (points.empty()) return;
    c_.setLineWidth(cr_, width);
    c_.moveTo(cr_, points[0].first, points[0].second);
    for (size_t i = 1; i < points.size(); ++i) c_.lineTo(cr_, points[i].first, points[i].second);
    c_.stroke(cr_);
  }

 private:
  const CairoCalls& c_;
  cairo_t* cr_;
};

int peakOf(std::span<const int16_t> samples) {
  int peak = 1;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

constexpr Rgb kWaveColour{31, 74, 135};
constexpr Rgb kOutsideColour{160, 160, 160};

void drawWavePanel(Painter& p, const PlotLayout& l, const PlotRequest& r, const PlotRange& range) {
  p.grey(0.97);
  p.box(l.waveLeft, l.waveTop, l.waveWidth, l.waveHeight, true);
  const double mid = l.waveTop + l.waveHeight / 2;
  p.grey(0.8);
  p.line(l.waveLeft, mid, l.waveLeft + l.waveWidth, mid, 1.0);
  const std::span<const int16_t> shown = r.samples.subspan(range.first, range.last - range.first);
  const double scale = (l.waveHeight / 2 - 4) / peakOf(shown);
  const size_t n = shown.size();
  const auto columns = static_cast<size_t>(l.waveWidth);
  // Each pixel column the smallest and the largest sample of its share,
  // grey outside the tone's own samples.
  for (size_t x = 0; x < columns && n > 0; ++x) {
    const size_t a = x * n / columns;
    const size_t b = std::max(a + 1, (x + 1) * n / columns);
    int lo = shown[a], hi = shown[a];
    if (a > 0) lo = std::min<int>(lo, shown[a - 1]), hi = std::max<int>(hi, shown[a - 1]);
    for (size_t i = a; i < b && i < n; ++i) {
      lo = std::min<int>(lo, shown[i]);
      hi = std::max<int>(hi, shown[i]);
    }
    const uint32_t address = range.first + static_cast<uint32_t>(a);
    p.colour(address >= r.start && address < r.end ? kWaveColour : kOutsideColour);
    const double px = l.waveLeft + static_cast<double>(x) + 0.5;
    p.line(px, mid - hi * scale - 0.5, px, mid - lo * scale + 0.5, 1.0);
  }
  p.grey(0.5);
  p.box(l.waveLeft, l.waveTop, l.waveWidth, l.waveHeight, false);

  // The lines, and below the panel each one's name and address, staggered
  // so that close ones stay readable, and kept within the panel's width.
  auto marker = [&](uint32_t at, Rgb colour, const std::string& name, int row) {
    const double x = markerColumn(l, range, at) + 0.5;
    const double bottom = l.waveTop + l.waveHeight;
    const double labelY = bottom + 14 + 14 * row;
    p.colour(colour);
    p.crisp(true);
    p.line(x, l.waveTop, x, labelY - 10, 1.0);
    p.crisp(false);
    const std::string label = name + " " + std::to_string(at);
    const double width = p.textWidth(11, label);
    const double left = std::clamp(x + 3, l.waveLeft, l.waveLeft + l.waveWidth - width);
    p.text(left, labelY, 11, label);
  };
  marker(r.start, kStartColour, "start", 0);
  if (r.loops) marker(r.loop, kLoopColour, "loop", 1);
  marker(r.end, kEndColour, "end", 2);
  p.crisp(false);
}

void drawSeamPanel(Painter& p, const PlotLayout& l, const PlotRequest& r) {
  p.grey(0.97);
  p.box(l.seamLeft, l.seamTop, l.seamWidth, l.seamHeight, true);
  p.grey(0.2);
  p.text(l.seamLeft, l.seamTop - 8, 13, r.loops ? "loop seam" : "loop seam (one shot)");
  const Seam seam = seamOf(r.samples, r.start, r.end, r.loop, kSeamSamples);
  const int peak = std::max(peakOf(seam.beforeEnd), peakOf(seam.afterLoop));
  const double mid = l.seamTop + l.seamHeight / 2;
  const double scale = (l.seamHeight / 2 - 6) / peak;
  const double step = l.seamWidth / (2.0 * kSeamSamples);
  const double joint = l.seamLeft + l.seamWidth / 2;
  p.grey(0.8);
  p.line(l.seamLeft, mid, l.seamLeft + l.seamWidth, mid, 1.0);
  std::vector<std::pair<double, double>> before, after;
  for (size_t i = 0; i < seam.beforeEnd.size(); ++i) {
    const double x = joint - step * (static_cast<double>(seam.beforeEnd.size() - i) - 0.5);
    before.emplace_back(x, mid - seam.beforeEnd[i] * scale);
  }
  for (size_t i = 0; i < seam.afterLoop.size(); ++i) {
    after.emplace_back(joint + step * (static_cast<double>(i) + 0.5),
                       mid - seam.afterLoop[i] * scale);
  }
  // The jump across the seam, as the loop plays it.
  if (!before.empty() && !after.empty()) {
    p.colour(kEndColour);
    p.line(before.back().first, before.back().second, after.front().first, after.front().second,
           2.0);
  }
  p.colour(kWaveColour);
  p.path(before, 1.5);
  p.colour(kLoopColour);
  p.path(after, 1.5);
  p.dashes(true);
  p.grey(0.4);
  p.line(joint, l.seamTop, joint, l.seamTop + l.seamHeight, 1.0);
  p.dashes(false);
  p.grey(0.5);
  p.box(l.seamLeft, l.seamTop, l.seamWidth, l.seamHeight, false);
  p.grey(0.2);
  p.text(l.seamLeft, l.seamTop + l.seamHeight + 16, 11, "before the end | from the loop point");
  if (auto error = seamError(r.samples, r.start, r.end, r.loop)) {
    char words[64];
    std::snprintf(words, sizeof words, "seam error %.0f (value %.0f, slope %.0f)", error->total(),
                  error->value, error->slope);
    p.text(l.seamLeft, l.seamTop + l.seamHeight + 30, 11, words);
  }
}

}  // namespace

std::optional<PlotFormat> plotFormatOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".png") return PlotFormat::Png;
  if (ext == ".svg") return PlotFormat::Svg;
  return std::nullopt;
}

PlotLayout plotLayout(int width, int height) {
  PlotLayout l;
  l.width = width;
  l.height = height;
  const double margin = 20;
  const double top = 48;
  const double bottom = 48;
  l.seamWidth = std::floor(width * 0.25);
  l.waveLeft = margin;
  l.waveTop = top;
  l.waveWidth = std::floor(width - 3 * margin - l.seamWidth);
  l.waveHeight = std::floor(height - top - bottom);
  l.seamLeft = l.waveLeft + l.waveWidth + margin;
  l.seamTop = top;
  l.seamHeight = std::floor(l.waveHeight * 0.6);
  return l;
}

PlotRange plotRange(const PlotRequest& request) {
  const auto size = static_cast<uint32_t>(request.samples.size());
  const uint32_t end = std::min(request.end, size);
  const uint32_t start = std::min(request.start, end);
  const uint32_t pad = std::max<uint32_t>(1, (end - start) / 40);
  PlotRange range;
  range.first = start > pad ? start - pad : 0;
  range.last = std::min(size, end + pad);
  return range;
}

int markerColumn(const PlotLayout& layout, const PlotRange& range, uint32_t at) {
  const double n = std::max<double>(1, range.last - range.first);
  const double offset = (static_cast<double>(at) - range.first) * layout.waveWidth / n;
  const double column = std::floor(layout.waveLeft + std::clamp(offset, 0.0, layout.waveWidth - 1));
  return static_cast<int>(column);
}

std::optional<std::string> plotTone(const PlotRequest& request, PlotFormat format,
                                    const std::filesystem::path& target, FileOps& ops) {
  std::optional<CairoCalls> cairo = loadCairo();
  if (!cairo) {
    return std::string("no pictures: the cairo library ") + kCairoLibrary +
           " cannot be loaded (Debian package libcairo2)";
  }
  if (request.samples.empty() || request.start >= request.end) {
    return std::string("the tone holds no samples to draw (its end is not above its start)");
  }
  const PlotLayout layout = plotLayout(request.width, request.height);
  const PlotRange range = plotRange(request);
  std::vector<uint8_t> bytes;
  cairo_surface_t* surface =
      format == PlotFormat::Png
          ? cairo->imageSurfaceCreate(kFormatRgb24, request.width, request.height)
          : cairo->svgSurfaceCreateForStream(appendBytes, &bytes, request.width, request.height);
  if (const cairo_status_t s = cairo->surfaceStatus(surface); s != kStatusSuccess) {
    cairo->surfaceDestroy(surface);
    return std::string("cannot draw: ") + cairo->statusToString(s);
  }
  cairo_t* cr = cairo->create(surface);
  Painter p(*cairo, cr);
  p.grey(1.0);
  cairo->paint(cr);
  p.grey(0.1);
  p.text(layout.waveLeft, 28, 16, request.title);
  drawWavePanel(p, layout, request, range);
  drawSeamPanel(p, layout, request);
  cairo_status_t status = cairo->status(cr);
  cairo->destroy(cr);
  if (status == kStatusSuccess && format == PlotFormat::Png) {
    status = cairo->surfaceWriteToPngStream(surface, appendBytes, &bytes);
  }
  cairo->surfaceFinish(surface);
  if (status == kStatusSuccess) status = cairo->surfaceStatus(surface);
  cairo->surfaceDestroy(surface);
  if (cairo->resetStaticData != nullptr) cairo->resetStaticData();
  if (cairo->fontconfigFini != nullptr) cairo->fontconfigFini();
  if (status != kStatusSuccess) return std::string("cannot draw: ") + cairo->statusToString(status);
  return saveFile(target, bytes, ops);
}

}  // namespace tonarc
