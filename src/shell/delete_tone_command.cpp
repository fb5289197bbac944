// The Del command: frees the selected tone slot of the active drive and, for
// a main tone, its subtones, and closes the gap its samples leave.

#include "shell/app.h"
#include "tones/tone_library.h"
#include "ui/dialogs.h"
#include "wave/tone_block.h"

namespace tonarc {

namespace {

class StatusNotices : public CompactionNotices {
 public:
  explicit StatusNotices(Ui& ui) : ui_(ui) {}
  void movingToneData() override {
    ui_.video.attribute = 0x0F;
    ui_.showMessage(19);
    ui_.present();
  }

 private:
  Ui& ui_;
};

}  // namespace

void App::deleteTone() {
  Panel& drive = drives_.active();
  Volume& volume = *drive.volume;
  if (!drive.holdsSoundDisk()) return;
  const int slot = drive.selectedTone;
  uint8_t* block = drive.selectedBlock();
  if (block[tone::kBank] == tone::kFreeBank) return;
  Video& video = ui_.video;

  if (block[tone::kUnitCount] == 0) {
    // No samples to lose, so no question.
    block[tone::kBank] = tone::kFreeBank;
    syncDirectoryEntry(volume, slot);
    SectorOutcome written = volume.writeToneAreas();
    if (!written.done()) {
      volume.readToneAreas();
      showWriteFailure(written);
    }
  } else {
    uint16_t choice = runChoiceDialog(ui_, Choice::CancelOrDelete);
    if (choice != 2) {
      video.attribute = 0x0F;
      ui_.showMessage(1);
      return;
    }
    StatusNotices notices(ui_);
    DeleteResult deleted = deleteToneSlot(volume, slot, notices);
    // The catalogue matches the blocks moved, also when the compaction stopped.
    SectorOutcome written = volume.writeToneAreas();
    if (!written.done()) volume.readToneAreas();
    video.attribute = 0x0F;
    if (!written.done()) {
      showWriteFailure(written);
    } else if (!deleted.done()) {
      ui_.showStatusText("Compaction stopped (" + deleted.move.outcome.describe() + "): " +
                         std::to_string(deleted.movedTones) +
                         " tones moved, the tone is not deleted yet!");
    } else if (deleted.move.zeroBlocks > 0) {
      ui_.showStatusText("Deleted; " + std::to_string(deleted.move.zeroBlocks) +
                         " unreadable sample blocks moved as silence!");
    } else {
      ui_.showMessage(1);
    }
  }

  countUnits();
  showFreeMemory();
  refreshToneLists();
  drawToneDetails();
}

}  // namespace tonarc
