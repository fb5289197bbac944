#include "volume/format_volume.h"

#include <memory>

#include "media/memory_image.h"

#include <algorithm>
#include <array>
#include <span>

#include "volume/blank_disk.h"

namespace tonarc {

namespace {

std::span<uint8_t, kSectorBytes> sectorOf(std::span<uint8_t> track, int index) {
  return std::span<uint8_t, kSectorBytes>(track.data() + index * kSectorBytes, kSectorBytes);
}

}  // namespace

FormatResult formatVolume(Volume& volume, FormatProgress& progress) {
  FormatResult result;
  int written = 0;
  auto write = [&](int count, int first, std::span<const uint8_t> data) {
    SectorOutcome outcome = volume.writeSectors(count, first, data);
    if (!outcome.done()) {
      result.outcome = outcome;
      return false;
    }
    result.diskChanged = true;
    written += count;
    progress.sectorsWritten(written, kFormatSectors);
    return true;
  };

  // A cylinder at a time up to the tone area: a block device takes each in
  // one request.
  constexpr int kCylinderSectors = kSectorsPerTrack * geometry::kHeads;
  std::array<uint8_t, kCylinderSectors * kSectorBytes> cylinderBuffer{};
  std::array<uint8_t, kSectorBytes> memoBuffer{};
  auto cylinder = std::span<uint8_t>(cylinderBuffer);
  auto track = cylinder.first(kBlockBytes);
  auto writeAll = [&] {
    // The header's track, then zeros: the rest of the song volume, the
    // patches and the memo up to the tone area.
    for (int s = 0; s < kSectorsPerTrack; ++s) fillBlankDiskSector(s, sectorOf(track, s));
    if (!write(kCylinderSectors, sectors::kHeader, cylinder)) return false;
    std::fill(cylinder.begin(), cylinder.end(), 0);
    for (int first = kCylinderSectors; first < sectors::kToneParameterArea;
         first += kCylinderSectors) {
      const int count = std::min(kCylinderSectors, sectors::kToneParameterArea - first);
      if (!write(count, first, cylinder)) return false;
    }
    for (int s = 0; s < kSectorsPerTrack; ++s) {
      fillBlankDiskSector(sectors::kToneParameterArea + s, sectorOf(track, s));
    }
    constexpr int kAreaSectors = sectors::kToneDirectory - sectors::kToneParameterArea;
    if (!write(1, sectors::kToneDirectory, sectorOf(track, kAreaSectors))) return false;
    if (!write(kAreaSectors, sectors::kToneParameterArea, track)) return false;
    auto memo = std::span<uint8_t, kSectorBytes>(memoBuffer);
    fillBlankDiskSector(sectors::kMemo, memo);
    return write(1, sectors::kMemo, memo);
  };
  if (writeAll()) result.outcome = volume.flush();
  // An image takes none of a format that failed; a floppy keeps what got on.
  if (!result.done()) volume.discard();
  return result;
}

std::vector<uint8_t> blankImage() {
  class Quiet final : public FormatProgress {
   public:
    void sectorsWritten(int, int) override {}
  };
  auto memory = std::make_unique<MemoryImage>();
  MemoryImage* image = memory.get();
  NoPrompts prompts;
  Volume volume(std::move(memory), prompts);
  Quiet quiet;
  formatVolume(volume, quiet);  // memory takes every write
  return image->bytes();
}

}  // namespace tonarc
