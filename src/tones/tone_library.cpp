#include "tones/tone_library.h"

#include <algorithm>
#include <cstring>

#include "wave/tone_block.h"

namespace tonarc {

namespace {

constexpr int kBlocksPerUnit = kSectorsPerUnit / kSectorsPerBlock;  // 4

bool isBank(int bank) { return bank == 0 || bank == 1; }

const uint8_t* sourceBlock(const DriveRecord& drive, int slot) {
  return drive.toneAreaBuffer.data() + slot * kToneBlockBytes;
}

bool cancelled(SectorOutcome outcome) {
  return outcome == SectorOutcome::NotReadyCancelled ||
         outcome == SectorOutcome::WriteProtectCancelled;
}

// A tone address as the copy sees it: counted from the first sample copied,
// and never naming a slot the copy did not bring over.
uint32_t relocated(uint32_t address, const CopyPlan& plan) {
  uint32_t moved = address >= plan.firstSample ? address - plan.firstSample : 0;
  return std::min(moved, plan.lastAddress());
}

void relocateAddresses(uint8_t* block, const CopyPlan& plan) {
  for (int field : {tone::kStart, tone::kEnd, tone::kLoop}) {
    writeSampleAddress(block, field, relocated(readSampleAddress(block, field), plan));
  }
}

}  // namespace

uint32_t CopyPlan::lastAddress() const {
  uint32_t copied = static_cast<uint32_t>(unitCount) * kSamplesPerUnit;
  uint32_t limit = std::min(copied, samplesInBank);
  return limit == 0 ? 0 : limit - 1;
}

CopyPlan planCopy(const uint8_t* block, CopyMode mode) {
  CopyPlan plan;
  plan.mode = mode;
  plan.sourceBank = block[tone::kBank];
  uint32_t wanted = 0;
  uint32_t offsetSamples = 0;  // where in the first unit the copy begins
  if (mode == CopyMode::Whole) {
    plan.firstUnit = block[tone::kFirstUnit];
    wanted = block[tone::kUnitCount];
  } else {
    uint32_t start = readSampleAddress(block, tone::kStart);
    uint32_t end = readSampleAddress(block, tone::kEnd);
    if (end <= start) {
      plan.problem = CopyProblem::EmptyRange;
      return plan;
    }
    plan.firstUnit = block[tone::kFirstUnit] + static_cast<int>(start / kSamplesPerUnit);
    // The packed offset of the sample pair that holds start.
    int offset = 3 * static_cast<int>((start % kSamplesPerUnit) / 2);
    plan.skip = offset / kBlockBytes;
    plan.shift = offset % kBlockBytes;
    offsetSamples = (start % kSamplesPerUnit) & ~1u;
    plan.firstSample = start & ~1u;
    wanted = (end - start + kSamplesPerUnit - 1) / kSamplesPerUnit;
  }

  int unitsInBank = isBank(plan.sourceBank) ? std::max(0, kUnitsPerBank - plan.firstUnit) : 0;
  plan.unitCount = static_cast<int>(std::min<uint32_t>(wanted, static_cast<uint32_t>(unitsInBank)));
  if (plan.unitCount == 0) {
    plan.problem = CopyProblem::NoSampleData;
    return plan;
  }
  plan.samplesInBank = static_cast<uint32_t>(unitsInBank) * kSamplesPerUnit - offsetSamples;
  return plan;
}

bool copySampleBlocks(Drives& drives, SectorIO& io, DriveRecord& source, DriveRecord& target,
                      const CopyPlan& plan, const CopyTarget& to, SampleBuffers buffers) {
  int sourceSector = firstSectorOfUnit(plan.sourceBank, plan.firstUnit) + plan.skip * kSectorsPerBlock;
  const int bankEnd = firstSectorOfUnit(plan.sourceBank, kUnitsPerBank);
  int targetSector = firstSectorOfUnit(to.bank, to.unit);
  auto block = buffers.work.first<kBlockBytes>();

  // False when the user cancelled the transfer at a prompt.
  auto readSource = [&] {
    SectorOutcome outcome = SectorOutcome::Done;
    if (sourceSector >= bankEnd) {
      // Past the bank lies another bank's data, or the end of the disk.
      std::fill(buffers.io.begin(), buffers.io.end(), 0);
    } else {
      ActiveDriveScope scope(drives, source);
      outcome = io.readSectors(kSectorsPerBlock, sourceSector, buffers.io);
    }
    sourceSector += kSectorsPerBlock;
    return !cancelled(outcome);
  };
  auto writeTarget = [&] {
    ActiveDriveScope scope(drives, target);
    SectorOutcome outcome = io.writeSectors(kSectorsPerBlock, targetSector, block);
    targetSector += kSectorsPerBlock;
    return !cancelled(outcome);
  };

  const int blocks = kBlocksPerUnit * plan.unitCount;
  const int shift = plan.shift;
  if (shift == 0) {
    for (int i = 0; i < blocks; ++i) {
      if (!readSource()) return false;
      std::copy(buffers.io.begin(), buffers.io.end(), block.begin());
      if (!writeTarget()) return false;
    }
    return true;
  }
  // Every target block is the 4608 bytes that begin shift bytes into a source
  // block, so the copy reads one block more than it writes.
  const int tail = kBlockBytes - shift;
  if (!readSource()) return false;
  std::copy(buffers.io.begin() + shift, buffers.io.end(), block.begin());
  for (int i = 0; i < blocks; ++i) {
    if (!readSource()) return false;
    std::copy(buffers.io.begin(), buffers.io.begin() + shift, block.begin() + tail);
    if (!writeTarget()) return false;
    std::copy(buffers.io.begin() + shift, buffers.io.end(), block.begin());
  }
  return true;
}

int placeCopiedTone(const DriveRecord& source, int sourceSlot, DriveRecord& target,
                    const CopyPlan& plan, const CopyTarget& to) {
  const uint8_t* original = sourceBlock(source, sourceSlot);
  uint8_t* copy = target.toneBlock(to.slot);
  std::memcpy(copy, original, kToneBlockBytes);
  copy[tone::kMainTone] = static_cast<uint8_t>(to.slot);
  copy[tone::kSubtone] = 0;
  copy[tone::kBank] = static_cast<uint8_t>(to.bank);
  copy[tone::kFirstUnit] = static_cast<uint8_t>(to.unit);
  copy[tone::kUnitCount] = static_cast<uint8_t>(plan.unitCount);
  relocateAddresses(copy, plan);
  syncDirectoryEntry(target, to.slot);
  if (plan.mode != CopyMode::Whole) return 0;

  int placed = 0;
  int nextSlot = 0;
  const uint8_t mainTone = original[tone::kMainTone];
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* sub = sourceBlock(source, slot);
    // A free slot also carries subtone 1; it is no tone to copy.
    if (sub[tone::kSubtone] != 1 || sub[tone::kMainTone] != mainTone ||
        sub[tone::kBank] == tone::kFreeBank) {
      continue;
    }
    while (nextSlot < kToneSlots && !(target.toneBlock(nextSlot)[tone::kBank] == tone::kFreeBank &&
                                      target.toneBlock(nextSlot)[tone::kFirstUnit] == 0)) {
      ++nextSlot;
    }
    if (nextSlot == kToneSlots) break;
    uint8_t* into = target.toneBlock(nextSlot);
    std::memcpy(into, sub, kToneBlockBytes);
    std::memcpy(into + tone::kOutputAssign, copy + tone::kOutputAssign, 8);
    into[tone::kSubtone] = 1;
    relocateAddresses(into, plan);
    syncDirectoryEntry(target, nextSlot);
    ++nextSlot;
    ++placed;
  }
  return placed;
}

int moveToneArea(SectorIO& io, DriveRecord& drive, int reference, int moved,
                 std::span<uint8_t, kBlockBytes> buffer, CompactionNotices& notices) {
  notices.movingToneData();
  const uint8_t* r = drive.toneBlock(reference);
  uint8_t* m = drive.toneBlock(moved);
  const int bank = m[tone::kBank];
  const int destinationUnit = r[tone::kFirstUnit] + r[tone::kUnitCount];
  const int sourceUnit = m[tone::kFirstUnit];
  // Only what lies inside the bank moves; the destination lies below the source.
  int units = isBank(bank) ? std::clamp(kUnitsPerBank - sourceUnit, 0, int{m[tone::kUnitCount]}) : 0;
  int sourceSector = firstSectorOfUnit(bank, sourceUnit);
  int destinationSector = firstSectorOfUnit(bank, destinationUnit);
  for (int i = 0; i < kBlocksPerUnit * units; ++i) {
    // A move cannot be abandoned halfway: a cancelled prompt asks again.
    while (io.readSectors(kSectorsPerBlock, sourceSector, buffer) ==
           SectorOutcome::NotReadyCancelled) {
    }
    while (cancelled(io.writeSectors(kSectorsPerBlock, destinationSector, buffer))) {
    }
    sourceSector += kSectorsPerBlock;
    destinationSector += kSectorsPerBlock;
  }
  m[tone::kFirstUnit] = static_cast<uint8_t>(destinationUnit);
  syncDirectoryEntry(drive, moved);
  return destinationUnit;
}

void deleteToneSlot(SectorIO& io, DriveRecord& drive, int slot,
                    std::span<uint8_t, kBlockBytes> buffer, CompactionNotices& notices) {
  uint8_t* deleted = drive.toneBlock(slot);
  if (deleted[tone::kSubtone] == 1) {
    resetToFreeSlot(drive, slot);
    return;
  }
  const int bank = deleted[tone::kBank];
  int next = deleted[tone::kFirstUnit] + deleted[tone::kUnitCount];
  bool gap = deleted[tone::kUnitCount] > 0;
  deleted[tone::kUnitCount] = 0;  // its firstUnit is now the hole
  int reference = slot;

  // Each move leaves the moved tone below `next`, which never falls, so no
  // tone is moved twice and the loop ends on any catalogue.
  while (gap && isBank(bank)) {
    int found = -1;
    for (int s = 0; s < kToneSlots && found < 0; ++s) {
      const uint8_t* b = drive.toneBlock(s);
      if (b[tone::kSubtone] != 1 && b[tone::kBank] == bank && b[tone::kFirstUnit] == next) found = s;
    }
    if (found < 0) break;
    uint8_t* m = drive.toneBlock(found);
    int old = m[tone::kFirstUnit];
    int now = moveToneArea(io, drive, reference, found, buffer, notices);
    for (int s = 0; s < kToneSlots; ++s) {
      uint8_t* b = drive.toneBlock(s);
      if (b[tone::kSubtone] == 1 && b[tone::kBank] == bank && b[tone::kMainTone] == m[tone::kMainTone]) {
        b[tone::kFirstUnit] = static_cast<uint8_t>(now);
        syncDirectoryEntry(drive, s);
      }
    }
    next = old + m[tone::kUnitCount];
    reference = found;
  }

  resetToFreeSlot(drive, slot);
  for (int s = 0; s < kToneSlots; ++s) {
    const uint8_t* b = drive.toneBlock(s);
    if (b[tone::kBank] != tone::kFreeBank && b[tone::kSubtone] == 1 && b[tone::kMainTone] == slot) {
      resetToFreeSlot(drive, s);
    }
  }
}

}  // namespace tonarc
