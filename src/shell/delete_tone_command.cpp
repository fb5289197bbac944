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
  DriveRecord& drive = drives_.active();
  if (!drive.holdsSoundDisk()) return;
  const int slot = drive.selectedTone;
  uint8_t* block = drive.selectedBlock();
  if (block[tone::kBank] == tone::kFreeBank) return;
  Video& video = ui_.video;

  if (block[tone::kUnitCount] == 0) {
    // No samples to lose, so no question.
    block[tone::kBank] = tone::kFreeBank;
    syncDirectoryEntry(drive, slot);
    if (!writeToneAreas()) readToneAreas();
  } else {
    uint16_t choice = runChoiceDialog(ui_, Choice::CancelOrDelete);
    if (choice != 2) {
      video.attribute = 0x0F;
      ui_.showMessage(1);
      return;
    }
    StatusNotices notices(ui_);
    deleteToneSlot(sectorIO_, drive, slot, ioBuffer, notices);
    if (!writeToneAreas()) readToneAreas();
    video.attribute = 0x0F;
    ui_.showMessage(1);
  }

  countUnits();
  showFreeMemory();
  refreshToneLists();
  drawToneDetails();
}

}  // namespace tonarc
