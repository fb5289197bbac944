#include "wave/wave_import.h"

#include <algorithm>
#include <cstring>

#include "wave/pc_file.h"
#include "wave/tone_block.h"

namespace tonarc {

ImportSizing sizeForImport(const WaveInfo& info) {
  ImportSizing sizing;
  uint64_t frames = info.frames;
  if (info.loop) {
    uint64_t kept = std::min<uint64_t>(frames, info.loop->end);
    if (info.loop->start < kept) {
      sizing.loopStart = info.loop->start;
      frames = kept;
    }
  }
  sizing.size = 2 * frames;
  return sizing;
}

std::optional<uint64_t> ImportBudget::cutSize() const {
  if (taken_ + kExtraSlotBytes + 2 > room_) return std::nullopt;
  return (room_ - taken_ - kExtraSlotBytes) & ~uint64_t{1};
}

void fillImportedBlock(uint8_t* block, const ImportedTone& tone) {
  if (!tone.fromToneFile) {
    fillFreeSlotTemplate(block, tone.slot);
    block[tone::kOutputAssign] = 0;
    block[tone::kOrigTone] = 72;
    block[tone::kOutLevel] = 127;
  }
  std::memset(block + tone::kName, ' ', 8);
  std::memcpy(block + tone::kName, tone.name.data(), std::min<size_t>(tone.name.size(), 8));
  block[tone::kMainTone] = static_cast<uint8_t>(tone.mainSlot);
  block[tone::kSubtone] = tone.slot == tone.mainSlot ? 0 : 1;
  block[tone::kRateCode] = tone.rateCode;
  block[tone::kBank] = static_cast<uint8_t>(tone.bank);
  block[tone::kFirstUnit] = static_cast<uint8_t>(tone.firstUnit);
  block[tone::kUnitCount] = static_cast<uint8_t>(tone.unitCount);
  writeSampleAddress(block, tone::kStart, tone.start);
  if (tone.loopStart) {
    block[tone::kLoopMode] = 0;
    writeSampleAddress(block, tone::kLoop, tone.start + *tone.loopStart);
  } else {
    writeSampleAddress(block, tone::kLoop, tone.start);
  }
  writeSampleAddress(block, tone::kEnd, tone.start + tone.samples);
}

namespace {

// The stream's blocks, packed and written in order from one sector on.
class BlockWriter {
 public:
  BlockWriter(SectorIO& io, int sector, PackedBlock ioBuffer, PcmBlock workBuffer)
      : io_(io), sector_(sector), ioBuffer_(ioBuffer), workBuffer_(workBuffer) {}

  // False once a write was cancelled.
  bool flush() {
    std::fill(workBuffer_.begin() + 2 * filled, workBuffer_.end(), 0);
    packBlock(workBuffer_, ioBuffer_);
    // A block beyond the disk is not written.
    if (sector_ + kSectorsPerBlock <= kDiskSectors &&
        io_.writeSectors(kSectorsPerBlock, sector_, ioBuffer_) == SectorOutcome::NotReadyCancelled) {
      return false;
    }
    sector_ += kSectorsPerBlock;
    ++blocks;
    filled = 0;
    return true;
  }

  size_t filled = 0;  // samples in the work buffer
  int blocks = 0;     // blocks written so far

 private:
  SectorIO& io_;
  int sector_;
  PackedBlock ioBuffer_;
  PcmBlock workBuffer_;
};

}  // namespace

StreamResult writeImportStream(SectorIO& io, std::span<const StreamedTone> tones, int bank,
                               int firstUnit, int unitCount, PackedBlock ioBuffer,
                               PcmBlock workBuffer, ImportProgress& progress) {
  BlockWriter out(io, firstSectorOfUnit(bank, firstUnit), ioBuffer, workBuffer);
  const std::span<uint8_t> work(workBuffer);

  for (const StreamedTone& tone : tones) {
    progress.readingFile(tone.name);
    std::optional<PcFile> file = PcFile::openForReading(tone.path);
    const size_t frameBytes = tone.info.frameBytes;
    uint64_t offset = tone.info.dataOffset;
    int16_t last = 0, atLoop = 0;
    for (uint32_t done = 0; done < tone.samples;) {
      // The frames are read into the free end of the work buffer and turned
      // into PCM where they lie.
      std::span<uint8_t> region = work.subspan(2 * out.filled);
      size_t k = std::min<size_t>({tone.samples - done, kSamplesPerBlock - out.filled,
                                   region.size() / frameBytes});
      std::span<uint8_t> raw = region.first(k * frameBytes);
      size_t got = file ? file->readAt(offset, raw) : 0;
      // What the file no longer holds is silence.
      std::fill(raw.begin() + static_cast<ptrdiff_t>(got), raw.end(), 0);
      convertFrames(tone.info, region, k);
      if (tone.loopStart && *tone.loopStart >= done && *tone.loopStart < done + k) {
        atLoop = pcmSample(work, out.filled + (*tone.loopStart - done));
      }
      last = pcmSample(work, out.filled + k - 1);
      out.filled += k;
      done += static_cast<uint32_t>(k);
      offset += k * frameBytes;
      if (out.filled == kSamplesPerBlock && !out.flush()) return StreamResult::Cancelled;
    }
    file.reset();
    setPcmSample(work, out.filled++, tone.loopStart ? atLoop : last);
    if (out.filled == kSamplesPerBlock && !out.flush()) return StreamResult::Cancelled;
  }
  if (out.filled > 0 && !out.flush()) return StreamResult::Cancelled;
  while (out.blocks < unitCount * 4) {
    if (!out.flush()) return StreamResult::Cancelled;
  }
  return StreamResult::Written;
}

}  // namespace tonarc
