#include "tones/copy.h"

#include "tones/catalogue_commit.h"
#include "tones/listing.h"

namespace tonarc {

namespace {

CopyReport ended(CopyReport report, CopyReport::Status status,
                 CopyQuestion question = CopyQuestion::None) {
  report.status = status;
  report.cancelledAt = question;
  return report;
}

}  // namespace

CopyReport chooseCopyMode(const Volume& source, int sourceSlot, CopyQuestions& questions) {
  using Status = CopyReport::Status;
  CopyReport report;
  if (!source.holdsSoundDisk()) return ended(report, Status::NotSoundDisk);
  if (!isToneSlot(sourceSlot) || isFreeSlot(source, sourceSlot)) {
    return ended(report, Status::NoTone);
  }
  // A subtone brings only the range it plays.
  report.mode = CopyMode::Part;
  if (toneIn(source, sourceSlot).entry.subtone != 1) {
    ExtentChoice extent = questions.chooseExtent();
    if (extent == ExtentChoice::Cancel)
      return ended(report, Status::Cancelled, CopyQuestion::Extent);
    report.mode = extent == ExtentChoice::All ? CopyMode::Whole : CopyMode::Part;
  }
  return report;
}

CopyReport copyToneSlot(Volume& source, int sourceSlot, CopyMode mode, Volume& target,
                        int targetSlot, CopyQuestions& questions) {
  using Status = CopyReport::Status;
  CopyReport report;
  report.mode = mode;
  if (!source.holdsSoundDisk() || !target.holdsSoundDisk())
    return ended(report, Status::NotSoundDisk);
  if (!isToneSlot(sourceSlot) || isFreeSlot(source, sourceSlot)) {
    return ended(report, Status::NoTone);
  }
  if (!isFreeSlot(target, targetSlot)) {
    return ended(report, Status::TargetSlotNotFree);
  }
  report.plan = planCopy(source.tone(sourceSlot), mode);
  if (report.plan.problem == CopyProblem::EmptyRange) return ended(report, Status::EmptyRange);
  if (report.plan.problem == CopyProblem::NoSampleData) return ended(report, Status::NoSampleData);

  report.target.slot = targetSlot;
  const MemoryCount memory = target.memoryCount();
  if (memory.freeA == 0 && memory.freeB == 0) return ended(report, Status::MemoryFull);
  std::optional<int> bank = chooseFreeBank(memory, [&] { return questions.chooseBank(memory); });
  if (!bank) return ended(report, Status::Cancelled, CopyQuestion::Bank);
  report.target.bank = *bank;
  report.target.unit = *bank == 0 ? memory.usedA : memory.usedB;
  const int freeUnits = *bank == 0 ? memory.freeA : memory.freeB;
  if (report.plan.unitCount > freeUnits) {
    if (questions.askCut(report.plan.unitCount, freeUnits) != CutChoice::Cut) {
      return ended(report, Status::Cancelled, CopyQuestion::Cut);
    }
    report.plan.unitCount = freeUnits;
    report.cut = true;
  }

  questions.copyingSamples();
  BlockMoveResult moved = copySampleBlocks(source, target, report.plan, report.target);
  report.zeroBlocks = moved.zeroBlocks;
  if (!moved.done()) {
    // The target's catalogue stays as it was: the units written are still
    // free, and dropped where the target still holds them.
    target.discard();
    report.outcome = moved.outcome;
    return ended(report, Status::SamplesFailed);
  }
  const CatalogueCopy before = CatalogueCopy::of(target);
  report.subtonesPlaced = placeCopiedTone(source, sourceSlot, target, report.plan, report.target);
  report.outcome = commitCatalogue(target, before);
  return ended(report, report.outcome.done() ? Status::Copied : Status::CatalogueFailed);
}

CopyReport copyToneSlot(Volume& source, int sourceSlot, Volume& target, int targetSlot,
                        CopyQuestions& questions) {
  CopyReport chosen = chooseCopyMode(source, sourceSlot, questions);
  if (!chosen.done()) return chosen;
  return copyToneSlot(source, sourceSlot, chosen.mode, target, targetSlot, questions);
}

}  // namespace tonarc
