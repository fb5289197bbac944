#include "volume/format_volume.h"

#include <memory>

#include "platform/memory_image.h"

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

  std::array<uint8_t, kBlockBytes> trackBuffer{};
  std::array<uint8_t, kSectorBytes> memoBuffer{};
  auto track = std::span<uint8_t>(trackBuffer);
  auto writeAll = [&] {
    for (int s = 0; s < kSectorsPerTrack; ++s) fillBlankDiskSector(s, sectorOf(track, s));
    if (!write(kSectorsPerTrack, sectors::kHeader, track)) return false;
    std::fill(track.begin(), track.end(), 0);
    // Sectors 9-134: the rest of the song volume, the patches and the memo.
    for (int first = kSectorsPerTrack; first < sectors::kToneParameterArea;
         first += kSectorsPerTrack) {
      if (!write(kSectorsPerTrack, first, track)) return false;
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
