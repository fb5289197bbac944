#include "tones/tone_library.h"

#include <algorithm>
#include <array>

#include "volume/tone_record.h"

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

void relocateAddresses(ToneRecord& record, const CopyPlan& plan) {
  for (endian::Be24* address : {&record.start, &record.end, &record.loop}) {
    address->set(relocated(address->get(), plan));
  }
}

// Main tone `slot`'s area begins at `unit` from now on, and so do those of
// its subtones.
void placeAreaAt(Volume& volume, int slot, int unit) {
  ToneDirectoryEntry& m = volume.tone(slot).entry;
  const uint8_t bank = m.bank;
  const uint8_t mainTone = m.mainTone;
  m.firstUnit = static_cast<uint8_t>(unit);
  volume.syncDirectoryEntry(slot);
  for (int s = 0; s < kToneSlots; ++s) {
    ToneDirectoryEntry& b = volume.tone(s).entry;
    if (s != slot && b.subtone == 1 && b.bank == bank && b.mainTone == mainTone) {
      b.firstUnit = static_cast<uint8_t>(unit);
      volume.syncDirectoryEntry(s);
    }
  }
}

}  // namespace

uint32_t CopyPlan::lastAddress() const {
  uint32_t copied = static_cast<uint32_t>(unitCount) * kSamplesPerUnit;
  uint32_t limit = std::min(copied, samplesInBank);
  return limit == 0 ? 0 : limit - 1;
}

CopyPlan planCopy(const ToneRecord& record, CopyMode mode) {
  const ToneDirectoryEntry& entry = record.entry;
  CopyPlan plan;
  plan.mode = mode;
  plan.sourceBank = entry.bank;
  uint32_t wanted = 0;
  uint32_t offsetSamples = 0;  // where in the first unit the copy begins
  if (mode == CopyMode::Whole) {
    plan.firstUnit = entry.firstUnit;
    wanted = entry.unitCount;
  } else {
    uint32_t start = record.start.get();
    uint32_t end = record.end.get();
    if (end <= start) {
      plan.problem = CopyProblem::EmptyRange;
      return plan;
    }
    plan.firstUnit = entry.firstUnit + static_cast<int>(start / kSamplesPerUnit);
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
  const ToneRecord& original = source.tone(sourceSlot);
  ToneRecord& copy = target.tone(to.slot);
  copy = original;
  copy.entry.mainTone = static_cast<uint8_t>(to.slot);
  copy.entry.subtone = 0;
  copy.entry.bank = static_cast<uint8_t>(to.bank);
  copy.entry.firstUnit = static_cast<uint8_t>(to.unit);
  copy.entry.unitCount = static_cast<uint8_t>(plan.unitCount);
  relocateAddresses(copy, plan);
  target.syncDirectoryEntry(to.slot);
  if (plan.mode != CopyMode::Whole) return 0;

  int placed = 0;
  int nextSlot = 0;
  const uint8_t mainTone = original.entry.mainTone;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const ToneRecord& sub = source.tone(slot);
    // A free slot of the template also carries subtone 1; it is no tone to copy.
    if (sub.entry.subtone != 1 || sub.entry.mainTone != mainTone || isFreeSlot(sub)) continue;
    while (nextSlot < kToneSlots && !(isFreeSlot(target.tone(nextSlot)) &&
                                      target.tone(nextSlot).entry.firstUnit == 0)) {
      ++nextSlot;
    }
    if (nextSlot == kToneSlots) break;
    ToneRecord& into = target.tone(nextSlot);
    into = sub;
    // A subtone keeps its own name and takes everything else of the
    // directory entry from its new main tone.
    const auto name = into.entry.name;
    into.entry = copy.entry;
    into.entry.name = name;
    into.entry.subtone = 1;
    relocateAddresses(into, plan);
    target.syncDirectoryEntry(nextSlot);
    ++nextSlot;
    ++placed;
  }
  return placed;
}

BlockMoveResult moveToneArea(Volume& volume, int moved, int destinationUnit,
                             CompactionNotices& notices) {
  notices.movingToneData();
  const ToneDirectoryEntry& m = volume.tone(moved).entry;
  const int bank = m.bank;
  const int sourceUnit = m.firstUnit;
  // Only what lies inside the bank moves; the destination lies below the source.
  int units = isBank(bank) ? std::clamp(kUnitsPerBank - sourceUnit, 0, int{m.unitCount}) : 0;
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
  const ToneDirectoryEntry& deleted = volume.tone(slot).entry;
  if (deleted.subtone == 1) {
    volume.resetToFreeSlot(slot);
    return result;
  }
  const int bank = deleted.bank;
  const int gapUnits = deleted.unitCount;
  int hole = deleted.firstUnit;  // where the next tone moved goes
  int next = hole + gapUnits;

  // Each move leaves the moved tone below `next`, which never falls, so no
  // tone is moved twice and the loop ends on any catalogue.
  while (gapUnits > 0 && isBank(bank)) {
    int found = -1;
    for (int s = 0; s < kToneSlots && found < 0; ++s) {
      const ToneRecord& b = volume.tone(s);
      if (s != slot && !isFreeSlot(b) && b.entry.subtone != 1 && b.entry.bank == bank &&
          b.entry.firstUnit == next) {
        found = s;
      }
    }
    if (found < 0) break;
    const int units = volume.tone(found).entry.unitCount;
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

  volume.resetToFreeSlot(slot);
  for (int s = 0; s < kToneSlots; ++s) {
    const ToneRecord& b = volume.tone(s);
    if (!isFreeSlot(b) && b.entry.subtone == 1 && b.entry.mainTone == slot) {
      volume.resetToFreeSlot(s);
    }
  }
  return result;
}

}  // namespace tonarc
