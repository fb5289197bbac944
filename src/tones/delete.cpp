#include "tones/delete.h"

#include "tones/catalogue_commit.h"
#include "tones/listing.h"

namespace tonarc {

DeleteReport deleteToneWithCompaction(Volume& volume, int slot, DeleteQuestions& questions) {
  using Status = DeleteReport::Status;
  DeleteReport report;
  if (!volume.holdsSoundDisk()) {
    report.status = Status::NotSoundDisk;
    return report;
  }
  if (!isToneSlot(slot) || isFreeSlot(volume, slot)) {
    report.status = Status::NoTone;
    return report;
  }
  ToneDirectoryEntry& entry = toneIn(volume, slot).entry;
  report.freedUnits = entry.unitCount;
  const CatalogueCopy before = CatalogueCopy::of(volume);
  if (report.freedUnits == 0) {
    entry.bank = tone::kFreeBank;
    volume.syncDirectoryEntry(slot);
  } else {
    if (questions.confirmDelete(slot) != DeleteChoice::Delete) {
      report.status = Status::Kept;
      return report;
    }
    DeleteResult deleted = deleteToneSlot(volume, slot, questions);
    report.movedTones = deleted.movedTones;
    report.zeroBlocks = deleted.move.zeroBlocks;
    if (!deleted.done()) {
      report.status = Status::CompactionStopped;
      report.outcome = deleted.move.outcome;
    }
  }
  // The catalogue matches the blocks moved, also when the compaction stopped.
  SectorOutcome written = commitCatalogue(volume, before);
  if (!written.done()) {
    report.status = Status::CatalogueFailed;
    report.outcome = written;
  }
  return report;
}

}  // namespace tonarc
