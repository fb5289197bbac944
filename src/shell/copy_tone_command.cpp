// The C command: the selected tone of the active drive, with its samples,
// into the selected slot of the other drive.

#include "shell/app.h"
#include "tones/tone_library.h"
#include "ui/dialogs.h"
#include "wave/tone_block.h"

namespace tonarc {

namespace {

std::string_view copyProblemText(CopyProblem problem) {
  switch (problem) {
    case CopyProblem::EmptyRange:
      return "Tone end is not above its start - nothing to copy!";
    case CopyProblem::NoSampleData:
      return "Tone has no sample data in its bank - nothing to copy!";
    case CopyProblem::None:
      break;
  }
  return {};
}

}  // namespace

void App::copyTone() {
  Panel& source = drives_.active();
  if (!source.holdsSoundDisk()) return;
  const int sourceSlot = source.selectedTone;
  const uint8_t* block = source.selectedBlock();
  if (block[tone::kBank] == tone::kFreeBank) return;
  Video& video = ui_.video;

  // A subtone brings only the range it plays.
  CopyMode mode = CopyMode::Part;
  if (block[tone::kSubtone] != 1) {
    uint16_t choice = runChoiceDialog(ui_, Choice::AllOrTone);
    video.attribute = 0x0F;
    ui_.showMessage(1);
    if (choice == kCancelled) return;
    mode = choice == 1 ? CopyMode::Whole : CopyMode::Part;
  }

  Panel& target = drives_.other(source);
  if (!target.holdsSoundDisk()) return;
  if (target.selectedBlock()[tone::kBank] != tone::kFreeBank) {
    video.attribute = 0x0F;
    ui_.showMessage(25);
    return;
  }
  CopyPlan plan = planCopy(block, mode);
  if (plan.problem != CopyProblem::None) {
    video.attribute = 0x0F;
    ui_.showStatusText(copyProblemText(plan.problem));
    return;
  }

  CopyTarget to;
  to.slot = target.selectedTone;
  const MemoryCount count = target.volume->memoryCount();
  if (count.freeA == 0 && count.freeB == 0) {
    video.attribute = 0x0F;
    ui_.showMessage(11);
    return;
  }
  if (count.freeA == 0) {
    to.bank = 1;
  } else if (count.freeB == 0) {
    to.bank = 0;
  } else {
    uint16_t choice = runChoiceDialog(ui_, Choice::RamAorB);
    if (choice == kCancelled) return;
    to.bank = choice == 1 ? 0 : 1;
  }
  to.unit = to.bank == 0 ? count.usedA : count.usedB;
  const int freeUnits = to.bank == 0 ? count.freeA : count.freeB;

  if (plan.unitCount > freeUnits) {
    if (runChoiceDialog(ui_, Choice::CutOrCancelWave) != 1) return;
    plan.unitCount = freeUnits;
  }

  video.attribute = 0x0F;
  ui_.showMessage(10);
  BlockMoveResult moved = copySampleBlocks(*source.volume, *target.volume, plan, to);
  if (!moved.done()) {
    // The target's catalogue stays as it was: the units written are still free.
    if (moved.outcome.givenUp()) {
      video.attribute = 0x0F;
      ui_.showMessage(3);
    } else {
      showWriteFailure(moved.outcome);
    }
    return;
  }
  placeCopiedTone(*source.volume, sourceSlot, *target.volume, plan, to);
  SectorOutcome written = target.volume->writeToneAreas();
  if (!written.done()) target.volume->readToneAreas();
  // The free figures and the tone lists show the target, then the source's
  // figures come back, as the panels showed them before.
  drives_.setActive(target);
  countUnits();
  showFreeMemory();
  drives_.setActive(source);
  countUnits();
  refreshToneLists();
  if (!written.done()) {
    showWriteFailure(written);
  } else if (moved.zeroBlocks > 0) {
    video.attribute = 0x0F;
    ui_.showStatusText("Copied; " + std::to_string(moved.zeroBlocks) +
                       " unreadable sample blocks copied as silence!");
  }
}

}  // namespace tonarc
