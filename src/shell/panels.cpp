#include "shell/panels.h"

#include <algorithm>
#include <system_error>

#include "terminal/cp437.h"
#include "ui/video.h"
#include "volume/open_volume.h"

namespace tonarc {

Panels::Panels() : active_(&drive1_) {
  drive1_.statusPosition = at(6, 24);
  drive2_.statusPosition = at(13, 24);
}

Panel* Panels::showing(const Volume& volume) {
  for (Panel* panel : {&drive1_, &drive2_}) {
    if (panel->volume.get() == &volume) return panel;
  }
  return nullptr;
}

// A file of a floppy's size or an HFE image is taken for another sampler's disk.
std::string foreignSource(const Volume& volume, const std::filesystem::path& file) {
  if (isFamilyHeader(volume.header)) return {};
  if (file.empty()) return "another sampler's disk";
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(file, error);
  if (error) return "not a disk image";
  constexpr std::uintmax_t kFloppySizes[] = {368'640,   737'280,   819'200,  1'228'800,
                                             1'474'560, 1'638'400, 2'949'120};
  const bool floppySized =
      std::find(std::begin(kFloppySizes), std::end(kFloppySizes), bytes) != std::end(kFloppySizes);
  const bool hfe = imageFormatFor(file) == ImageFormat::Hfe;
  return std::string(floppySized || hfe ? "another sampler's disk: " : "not a disk image: ") +
         groupedNumber(bytes) + " bytes";
}

std::string whyNoSoundDisk(const Panel& panel) {
  if (panel.holdsSoundDisk()) return {};
  if (!panel.volume) return "No disk: choose this drive's source with D first!";
  const std::string what = panel.sourceKind() == SourceKind::Floppy
                               ? std::string("The diskette")
                               : cp437FromUtf8(panel.imageName);
  if (!panel.foreign.empty()) return what + " is " + panel.foreign + ": it holds no tones!";
  return what + " holds no W-30 or S-550 tones!";
}

}  // namespace tonarc
