// S: both lists show their disks' 16 patches instead of the 32 tones, with
// the selected patch's sample size, key mode and zones below. The view reads
// only, but for P, which writes the selected patch to the PC, and Ins, which
// builds it from sound files; T and Esc go back to the tones.

#include "shell/commands.h"
#include "tones/patches.h"

namespace tonarc {

namespace {

// The status line while the view is up: the tone commands of message 1 do
// not work here. Code page 437 arrows.
constexpr std::string_view kPatchKeys =
    "Patches: [\x18\x19] [Space] C4 [P] to PC [Ins] build [Tab] drive [A]bout [T] tones";

// Back to the tone lists. The tone areas were never lent to the patches, so
// they stand as they were.
Reactions leavePatchView(CommandContext& context) {
  context.screen.showViewFrame(ViewMode::ToneView);
  return {Reaction::ToneLists | Reaction::SelectionNumbers | Reaction::Bar | Reaction::Memo,
          StatusLine::message(Message::KeyHint)};
}

// The idle line of this view is its own key hint, not the tone view's.
void showInPatchView(CommandContext& context, const StatusLine& said) {
  if (said.is(Message::KeyHint)) {
    context.ui.showStatus(kPatchKeys);
  } else {
    said.show(context.ui, context.prompts);
  }
}

}  // namespace

Reactions showPatchView(CommandContext& context) {
  MainScreen& screen = context.screen;
  if (screen.requireSoundDisk() == kCancelled) {
    return StatusLine::fitted(whyNoSoundDisk(context.drives.active()), Colour::Error);
  }
  for (Panel* drive : {&context.drives.drive1(), &context.drives.drive2()}) {
    // Patches that could not be read show blank, not another disk's.
    if (drive->holdsSoundDisk()) drive->volume->readPatches();
  }
  screen.showViewFrame(ViewMode::PatchView);
  screen.drawPatchLists();
  screen.markSelection(Colour::Selection);
  context.ui.showStatus(kPatchKeys);

  for (;;) {
    uint8_t key = context.ui.readKey();
    // Any key silences what plays; Space then only stops it.
    if (context.audition.stop() && key == ' ') continue;
    if (key == ' ') {
      Panel& drive = context.drives.active();
      if (drive.holdsSoundDisk()) {
        const PatchRecord& patch =
            drive.volume->patchArea[static_cast<size_t>(drive.selectedPatch)];
        audition(context, patchAudition(*drive.volume, patch, kPatchAuditionKey));
      }
    } else if (key == 'p' || key == 'P') {
      showInPatchView(context, putPatchToPc(context));
    } else if (key == keys::kTab) {
      screen.switchDrive();
    } else if (key == 'a' || key == 'A') {
      showAboutPage(context);
      // Tone commands must not run while the lists show patches.
      return leavePatchView(context);
    } else if (key == 't' || key == 'T' || key == keys::kEsc) {
      return leavePatchView(context);
    } else if (key == 0) {
      uint8_t scanCode = context.ui.readKey();
      Panel& drive = context.drives.active();
      if (!drive.holdsSoundDisk()) continue;
      if (scanCode == scan::kIns) {
        StatusLine said = insertPatch(context);
        // The new patch's name and zones, and the memory its tones took.
        screen.countUnits();
        screen.showFreeMemory();
        screen.drawPatchLists();
        screen.markSelection(Colour::Selection);
        showInPatchView(context, said);
        continue;
      }
      screen.markSelection(Colour::Name);
      if (scanCode == scan::kUp && drive.selectedPatch > 0) --drive.selectedPatch;
      if (scanCode == scan::kDown && drive.selectedPatch < kPatchCount - 1) ++drive.selectedPatch;
      screen.drawSelectionNumber();
      screen.markSelection(Colour::Selection);
    }
  }
}

}  // namespace tonarc
