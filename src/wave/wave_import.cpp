#include "wave/wave_import.h"

#include <algorithm>
#include <cstring>

#include "wave/pc_file.h"
#include "wave/tone_block.h"

namespace tonarc {

ImportSizing sizeForImport(const WaveInfo& info) {
  ImportSizing sizing;
  sizing.fileSize = 2 * info.frames;
  sizing.size = sizing.fileSize;
  if (info.loop) {
    uint64_t kept = std::min<uint64_t>(info.frames, info.loop->end);
    if (kept > 0 && info.loop->start <= kept) {
      sizing.loopStart = info.loop->start;
      sizing.size = 2 * kept;
    }
  }
  return sizing;
}

void ImportSizing::cutTo(uint64_t bytes) {
  size = std::min(size, bytes);
  if (loopStart && *loopStart > size / 2) loopStart.reset();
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
  BlockWriter(Volume& io, int sector, PackedBlock ioBuffer, PcmBlock workBuffer)
      : io_(io), sector_(sector), ioBuffer_(ioBuffer), workBuffer_(workBuffer) {}

  // False once a write did not reach the disk: the samples after it would
  // be recorded as a tone the disk does not hold.
  bool flush() {
    std::fill(workBuffer_.begin() + 2 * filled, workBuffer_.end(), 0);
    packBlock(workBuffer_, ioBuffer_);
    // A block beyond the disk is not written.
    if (sector_ + kSectorsPerBlock <= kDiskSectors &&
        !io_.writeSectors(kSectorsPerBlock, sector_, ioBuffer_).done()) {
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
  Volume& io_;
  int sector_;
  PackedBlock ioBuffer_;
  PcmBlock workBuffer_;
};

}  // namespace

namespace {

// Reads `frames` frames from `offset` of the file into `to`, `stride` bytes
// apart: whole frames when stride is the frame's width, else only the first
// channel's sample of each. What the file does not hold reads as zeros,
// which every sample format but 8-bit takes for silence, and 8-bit widening
// takes 0 for silence too.
void readFrames(PcFile* file, const WaveInfo& info, uint64_t offset, size_t frames, size_t stride,
                std::span<uint8_t> to) {
  const size_t frameBytes = info.frameBytes;
  std::span<uint8_t> raw = to.first(frames * stride);
  size_t got = 0;
  if (file && stride == frameBytes) {
    got = file->readAt(offset, raw);
  } else if (file) {
    const size_t sample = sampleBytes(info);
    for (size_t i = 0; i < frames; ++i) {
      size_t n = file->readAt(offset + i * frameBytes, raw.subspan(i * stride, sample));
      got = i * stride + n;
      if (n < sample) break;
    }
  }
  std::fill(raw.begin() + static_cast<ptrdiff_t>(got), raw.end(), 0);
}

}  // namespace

StreamResult writeImportStream(Volume& io, std::span<const StreamedTone> tones, int bank,
                               int firstUnit, int unitCount, PackedBlock ioBuffer,
                               PcmBlock workBuffer, ImportProgress& progress) {
  BlockWriter out(io, firstSectorOfUnit(bank, firstUnit), ioBuffer, workBuffer);
  const std::span<uint8_t> work(workBuffer);
  const std::span<uint8_t> staging(ioBuffer);

  for (const StreamedTone& tone : tones) {
    progress.readingFile(tone.name);
    std::optional<PcFile> file = PcFile::openForReading(tone.path);
    PcFile* source = file ? &*file : nullptr;
    const WaveInfo& info = tone.info;
    const size_t frameBytes = info.frameBytes;
    // Frames of one or two bytes turn into PCM in place, in the free end of
    // the work buffer. Wider frames are read into the packed buffer, which
    // is free until the work buffer is full, and converted from there; a
    // frame wider than that buffer is read one sample at a time.
    const bool inPlace = frameBytes <= 2;
    const size_t stride = frameBytes <= staging.size() ? frameBytes : sampleBytes(info);
    uint64_t offset = info.dataOffset;
    int16_t last = 0, atLoop = 0;
    for (uint32_t done = 0; done < tone.samples;) {
      std::span<uint8_t> region = work.subspan(2 * out.filled);
      size_t k = std::min<size_t>(tone.samples - done, kSamplesPerBlock - out.filled);
      if (inPlace) {
        readFrames(source, info, offset, k, frameBytes, region);
        convertFrames(info, region, k);
      } else {
        k = std::min(k, staging.size() / stride);
        readFrames(source, info, offset, k, stride, staging);
        convertFramesTo(info, staging, stride, region, k);
      }
      if (tone.forwardLoop && *tone.forwardLoop >= done && *tone.forwardLoop < done + k) {
        atLoop = pcmSample(work, out.filled + (*tone.forwardLoop - done));
      }
      last = pcmSample(work, out.filled + k - 1);
      out.filled += k;
      done += static_cast<uint32_t>(k);
      offset += k * frameBytes;
      if (out.filled == kSamplesPerBlock && !out.flush()) return StreamResult::Cancelled;
    }
    file.reset();
    const bool loopInside = tone.forwardLoop && *tone.forwardLoop < tone.samples;
    setPcmSample(work, out.filled++, loopInside ? atLoop : last);
    if (out.filled == kSamplesPerBlock && !out.flush()) return StreamResult::Cancelled;
  }
  if (out.filled > 0 && !out.flush()) return StreamResult::Cancelled;
  while (out.blocks < unitCount * 4) {
    if (!out.flush()) return StreamResult::Cancelled;
  }
  return StreamResult::Written;
}

}  // namespace tonarc
