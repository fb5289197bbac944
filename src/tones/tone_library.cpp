#include "tones/tone_library.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "wave/tone_block.h"

namespace tonarc {

namespace {

constexpr int kBlocksPerUnit = kSectorsPerUnit / kSectorsPerBlock;  // 4

bool isBank(int bank) { return bank == 0 || bank == 1; }

// A read the user let pass goes on with zeros; every other failure stops.
bool readStops(const SectorOutcome& outcome) {
  return !outcome.done() && outcome != SectorOutcome::BadSectorIgnored;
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

// Main tone `slot`'s area begins at `unit` from now on, and so do those of
// its subtones.
void placeAreaAt(Volume& volume, int slot, int unit) {
  uint8_t* m = volume.toneBlock(slot);
  const uint8_t bank = m[tone::kBank];
  const uint8_t mainTone = m[tone::kMainTone];
  m[tone::kFirstUnit] = static_cast<uint8_t>(unit);
  syncDirectoryEntry(volume, slot);
  for (int s = 0; s < kToneSlots; ++s) {
    uint8_t* b = volume.toneBlock(s);
    if (s != slot && b[tone::kSubtone] == 1 && b[tone::kBank] == bank &&
        b[tone::kMainTone] == mainTone) {
      b[tone::kFirstUnit] = static_cast<uint8_t>(unit);
      syncDirectoryEntry(volume, s);
    }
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

BlockMoveResult copySampleBlocks(Volume& source, Volume& target, const CopyPlan& plan,
                                 const CopyTarget& to) {
  int sourceSector = firstSectorOfUnit(plan.sourceBank, plan.firstUnit) + plan.skip * kSectorsPerBlock;
  const int bankEnd = firstSectorOfUnit(plan.sourceBank, kUnitsPerBank);
  int targetSector = firstSectorOfUnit(to.bank, to.unit);
  std::array<uint8_t, kBlockBytes> in{};
  std::array<uint8_t, kBlockBytes> block{};
  BlockMoveResult result;

  auto readSource = [&] {
    if (sourceSector >= bankEnd) {
      // Past the bank lies another bank's data, or the end of the disk.
      in.fill(0);
    } else {
      SectorOutcome outcome = source.readSectors(kSectorsPerBlock, sourceSector, in);
      if (readStops(outcome)) {
        result.outcome = outcome;
        return false;
      }
      if (!outcome.done()) ++result.zeroBlocks;
    }
    sourceSector += kSectorsPerBlock;
    return true;
  };
  auto writeTarget = [&] {
    SectorOutcome outcome = target.writeSectors(kSectorsPerBlock, targetSector, block);
    targetSector += kSectorsPerBlock;
    if (!outcome.done()) result.outcome = outcome;
    return outcome.done();
  };

  const int blocks = kBlocksPerUnit * plan.unitCount;
  const int shift = plan.shift;
  if (shift == 0) {
    for (int i = 0; i < blocks; ++i) {
      if (!readSource()) return result;
      block = in;
      if (!writeTarget()) return result;
    }
    return result;
  }
  // Every target block is the 4608 bytes that begin shift bytes into a source
  // block, so the copy reads one block more than it writes.
  const int tail = kBlockBytes - shift;
  if (!readSource()) return result;
  std::copy(in.begin() + shift, in.end(), block.begin());
  for (int i = 0; i < blocks; ++i) {
    if (!readSource()) return result;
    std::copy(in.begin(), in.begin() + shift, block.begin() + tail);
    if (!writeTarget()) return result;
    std::copy(in.begin() + shift, in.end(), block.begin());
  }
  return result;
}

int placeCopiedTone(const Volume& source, int sourceSlot, Volume& target, const CopyPlan& plan,
                    const CopyTarget& to) {
  const uint8_t* original = source.toneBlock(sourceSlot);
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
    const uint8_t* sub = source.toneBlock(slot);
    // A free slot of the template also carries subtone 1; it is no tone to copy.
    if (sub[tone::kSubtone] != 1 || sub[tone::kMainTone] != mainTone ||
        isFreeSlot(toneRecordAt(sub))) {
      continue;
    }
    while (nextSlot < kToneSlots && !(isFreeSlot(toneRecordAt(target.toneBlock(nextSlot))) &&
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

BlockMoveResult moveToneArea(Volume& volume, int moved, int destinationUnit,
                             CompactionNotices& notices) {
  notices.movingToneData();
  uint8_t* m = volume.toneBlock(moved);
  const int bank = m[tone::kBank];
  const int sourceUnit = m[tone::kFirstUnit];
  // Only what lies inside the bank moves; the destination lies below the source.
  int units = isBank(bank) ? std::clamp(kUnitsPerBank - sourceUnit, 0, int{m[tone::kUnitCount]}) : 0;
  int sourceSector = firstSectorOfUnit(bank, sourceUnit);
  int destinationSector = firstSectorOfUnit(bank, destinationUnit);
  std::array<uint8_t, kBlockBytes> buffer{};
  BlockMoveResult result;
  for (int i = 0; i < kBlocksPerUnit * units; ++i) {
    SectorOutcome read = volume.readSectors(kSectorsPerBlock, sourceSector, buffer);
    if (readStops(read)) {
      result.outcome = read;
      return result;
    }
    if (!read.done()) ++result.zeroBlocks;
    SectorOutcome written = volume.writeSectors(kSectorsPerBlock, destinationSector, buffer);
    if (!written.done()) {
      result.outcome = written;
      return result;
    }
    sourceSector += kSectorsPerBlock;
    destinationSector += kSectorsPerBlock;
  }
  placeAreaAt(volume, moved, destinationUnit);
  return result;
}

DeleteResult deleteToneSlot(Volume& volume, int slot, CompactionNotices& notices) {
  DeleteResult result;
  uint8_t* deleted = volume.toneBlock(slot);
  if (deleted[tone::kSubtone] == 1) {
    resetToFreeSlot(volume, slot);
    return result;
  }
  const int bank = deleted[tone::kBank];
  const int gapUnits = deleted[tone::kUnitCount];
  int hole = deleted[tone::kFirstUnit];  // where the next tone moved goes
  int next = hole + gapUnits;

  // Each move leaves the moved tone below `next`, which never falls, so no
  // tone is moved twice and the loop ends on any catalogue.
  while (gapUnits > 0 && isBank(bank)) {
    int found = -1;
    for (int s = 0; s < kToneSlots && found < 0; ++s) {
      const uint8_t* b = volume.toneBlock(s);
      if (s != slot && !isFreeSlot(toneRecordAt(b)) && b[tone::kSubtone] != 1 &&
          b[tone::kBank] == bank && b[tone::kFirstUnit] == next) {
        found = s;
      }
    }
    if (found < 0) break;
    const int units = volume.toneBlock(found)[tone::kUnitCount];
    BlockMoveResult moved = moveToneArea(volume, found, hole, notices);
    result.move.zeroBlocks += moved.zeroBlocks;
    if (!moved.done()) {
      // The tones moved so far stand where they now are; the deleted slot
      // keeps covering the units between them and the tones not moved, so
      // the bank stays packed. Its subtones stay in its area.
      result.move.outcome = moved.outcome;
      placeAreaAt(volume, slot, hole);
      result.slotKept = true;
      return result;
    }
    ++result.movedTones;
    hole += units;
    next += units;
  }

  resetToFreeSlot(volume, slot);
  for (int s = 0; s < kToneSlots; ++s) {
    const uint8_t* b = volume.toneBlock(s);
    if (!isFreeSlot(toneRecordAt(b)) && b[tone::kSubtone] == 1 && b[tone::kMainTone] == slot) {
      resetToFreeSlot(volume, s);
    }
  }
  return result;
}

}  // namespace tonarc
