#include "wave/wave_import.h"

#include <algorithm>
#include <vector>

#include "volume/tone_record.h"

namespace tonarc {

namespace {

// Two bytes per frame at the tone's rate, cut at the loop's end. A loop must
// begin within the samples kept (at the slot just after them at the latest),
// else it is no loop and nothing is cut; the rules apply to the file's own
// frames, and what they keep is then scaled to the tone's rate. A loop
// resampled whole keeps its last frame too: its length at the tone's rate.
ImportSizing sizeFrames(uint64_t frames, const std::optional<SampleLoop>& loop, uint32_t rate,
                        const ToneLayout& layout) {
  ImportSizing sizing;
  sizing.rate = rate;
  sizing.fileSize = 2 * layout.samples;
  sizing.size = sizing.fileSize;
  if (layout.loop) {
    sizing.loopStart = layout.loop->start;
    sizing.size = 2 * (uint64_t{layout.loop->start} + layout.loop->length);
  } else if (loop) {
    uint64_t kept = std::min<uint64_t>(frames, loop->end);
    if (kept > 0 && loop->start <= kept) {
      uint64_t keptAtRate = layout.scale(kept);
      if (keptAtRate > 0) {
        sizing.loopStart = static_cast<uint32_t>(layout.scale(loop->start));
        sizing.size = 2 * keptAtRate;
      }
    }
  }
  return sizing;
}

}  // namespace

ImportSizing sizeForImport(const WaveInfo& info) {
  ToneLayout kept;
  kept.samples = info.frames;
  return sizeFrames(info.frames, info.loop, info.sampleRate, kept);
}

ImportSizing sizeForImport(const SoundInfo& info, const ImportOptions& options) {
  return sizeFrames(info.frames, info.loop, toneSampleRate(info.sampleRate, options),
                    toneLayout(info, options));
}

void ImportSizing::cutTo(uint64_t bytes) {
  size = std::min(size, bytes);
  if (loopStart && *loopStart > size / 2) loopStart.reset();
}

std::optional<uint64_t> ImportBudget::cutSize() const {
  if (taken_ + kExtraSlotBytes + 2 > room_) return std::nullopt;
  return (room_ - taken_ - kExtraSlotBytes) & ~uint64_t{1};
}

void fillImportedBlock(ToneRecord& record, const ImportedTone& tone) {
  ToneDirectoryEntry& entry = record.entry;
  if (!tone.fromToneFile) {
    record = freeSlotRecord(tone.slot);
    entry.outputAssign = 0;
    entry.origTone = 72;
    record.outLevel = 127;
  }
  entry.name.fill(' ');
  std::copy_n(tone.name.begin(), std::min<size_t>(tone.name.size(), entry.name.size()),
              entry.name.begin());
  entry.mainTone = static_cast<uint8_t>(tone.mainSlot);
  entry.subtone = tone.slot == tone.mainSlot ? 0 : 1;
  entry.rateCode = tone.rateCode;
  entry.bank = static_cast<uint8_t>(tone.bank);
  entry.firstUnit = static_cast<uint8_t>(tone.firstUnit);
  entry.unitCount = static_cast<uint8_t>(tone.unitCount);
  record.start.set(tone.start);
  if (tone.loopStart) {
    record.loopMode = 0;
    record.loop.set(tone.start + *tone.loopStart);
  } else {
    record.loop.set(tone.start);
  }
  record.end.set(tone.start + tone.samples);
}

namespace {

// The stream's blocks, packed and written in order from one sector on.
class BlockWriter {
 public:
  BlockWriter(Volume& io, int sector, PackedBlock ioBuffer, PcmBlock workBuffer,
              SectorOutcome* failure)
      : io_(io), sector_(sector), ioBuffer_(ioBuffer), workBuffer_(workBuffer), failure_(failure) {}

  // False once a write did not reach the disk: the samples after it would
  // be recorded as a tone the disk does not hold.
  bool flush() {
    std::fill(workBuffer_.begin() + 2 * filled, workBuffer_.end(), 0);
    packBlock(workBuffer_, ioBuffer_);
    // A block beyond the disk is not written.
    if (sector_ + kSectorsPerBlock <= kDiskSectors) {
      // The units are free: no catalogue entry names them until the
      // import's catalogue is written, after them.
      SectorOutcome written = io_.writeUnnamedSectors(kSectorsPerBlock, sector_, ioBuffer_);
      if (!written.done()) {
        if (failure_) *failure_ = written;
        return false;
      }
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
  SectorOutcome* failure_;
};

}  // namespace

StreamResult writeImportStream(Volume& io, std::span<const StreamedTone> tones, int bank,
                               int firstUnit, int unitCount, PackedBlock ioBuffer,
                               PcmBlock workBuffer, ImportProgress& progress,
                               SectorOutcome* failure) {
  BlockWriter out(io, firstSectorOfUnit(bank, firstUnit), ioBuffer, workBuffer, failure);
  const std::span<uint8_t> work(workBuffer);

  // The samples of one block at most, read before they go into the work buffer.
  std::vector<int16_t> piece(kSamplesPerBlock);

  for (const StreamedTone& tone : tones) {
    progress.readingFile(tone.name);
    // A file that is gone or no longer reads gives silence: the tone blocks
    // already promise its samples.
    std::optional<SoundSamples> samples;
    std::variant<SoundFile, SoundError> opened =
        tone.opened ? std::variant<SoundFile, SoundError>(std::move(*tone.opened))
                    : SoundFile::open(tone.path);
    if (auto* file = std::get_if<SoundFile>(&opened)) {
      auto ready = SoundSamples::open(std::move(*file), tone.options);
      if (auto* s = std::get_if<SoundSamples>(&ready)) samples.emplace(std::move(*s));
    }
    int16_t last = 0, atLoop = 0;
    for (uint32_t done = 0; done < tone.samples;) {
      const size_t k = std::min<size_t>(tone.samples - done, kSamplesPerBlock - out.filled);
      const std::span<int16_t> got = std::span(piece).first(k);
      const size_t read = samples ? samples->read(got) : 0;
      std::fill(got.begin() + static_cast<ptrdiff_t>(read), got.end(), int16_t{0});
      for (size_t i = 0; i < k; ++i) setPcmSample(work, out.filled + i, got[i]);
      if (tone.forwardLoop && *tone.forwardLoop >= done && *tone.forwardLoop < done + k) {
        atLoop = got[*tone.forwardLoop - done];
      }
      last = got[k - 1];
      out.filled += k;
      done += static_cast<uint32_t>(k);
      if (out.filled == kSamplesPerBlock && !out.flush()) return StreamResult::Cancelled;
    }
    samples.reset();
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
