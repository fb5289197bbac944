#include "wave/wave_export.h"

#include <algorithm>

#include "wave/wave_writer.h"

namespace tonarc {

namespace {

// A block read from the disk, or silence where it could not be read, so
// that no stale buffer contents reach the file.
SectorOutcome readBlock(Volume& io, int sector, PackedBlock ioBuffer, PcmBlock workBuffer) {
  SectorOutcome outcome = io.readSectors(kSectorsPerBlock, sector, ioBuffer);
  unpackBlock(ioBuffer, workBuffer);
  return outcome;
}

int64_t clampTo(int64_t v, int64_t low, int64_t high) { return std::min(std::max(v, low), high); }

}  // namespace

ExportPlan planExport(const ToneRecord& record, ExportMode mode) {
  ExportPlan plan;
  plan.bank = record.entry.bank == 0 ? 0 : 1;
  plan.firstUnit = record.entry.firstUnit;
  plan.sampleRate = sampleRateOf(record.entry.rateCode);
  const int64_t start = record.start.get();
  const int64_t end = record.end.get();
  const int64_t loop = record.loop.get();
  const int64_t unitsLeft = std::max(0, kUnitsPerBank - plan.firstUnit);
  const int64_t bankEnd = unitsLeft * kSamplesPerUnit;

  int64_t first = 0, last = 0;
  if (mode == ExportMode::WholeArea) {
    last = std::min<int64_t>(record.entry.unitCount, unitsLeft) * kSamplesPerUnit;
  } else {
    first = start;
    last = std::max(first, std::min(end, bankEnd));
  }
  const int64_t count = last - first;
  plan.first = static_cast<uint32_t>(first);
  plan.count = static_cast<uint32_t>(count);
  const int64_t loopEnd = clampTo(end - first, 0, count);
  plan.loopEnd = static_cast<uint32_t>(loopEnd);
  plan.loopStart = static_cast<uint32_t>(clampTo(loop - first, 0, loopEnd));
  return plan;
}

ExportOutcome exportTone(Volume& io, const ExportPlan& plan, SafeFile& out, PackedBlock ioBuffer,
                         PcmBlock workBuffer) {
  out.write(waveHeader(plan.dataBytes(), plan.sampleRate, kWaveTrailerBytes));
  uint32_t address = plan.first;
  uint32_t remaining = plan.count;
  while (remaining > 0 && !out.failed()) {
    SampleLocation at = locateSample(plan.bank, plan.firstUnit, address);
    // Cancel at the insert-disk question means the user gave up: going on
    // would ask again for every block and write silence for all of them.
    if (readBlock(io, at.sector, ioBuffer, workBuffer) == SectorOutcome::NotReadyCancelled) {
      return ExportOutcome::Cancelled;
    }
    uint32_t n = std::min<uint32_t>(remaining, kSamplesPerBlock - at.index);
    out.write(std::span<const uint8_t>(workBuffer).subspan(2u * at.index, 2u * n));
    address += n;
    remaining -= n;
  }
  out.write(waveTrailer(plan.loopStart, plan.loopEnd));
  return out.failed() ? ExportOutcome::FileFailed : ExportOutcome::Written;
}

}  // namespace tonarc
