// The F command: the ActiveDrive's floppy or image becomes an empty W-30
// Sound & Song disk, and is then read back as a new source.

#include <algorithm>

#include "shell/app.h"
#include "ui/dialogs.h"
#include "volume/blank_disk.h"
#include "wave/tone_block.h"

namespace tonarc {

void App::formatBlankDisk() {
  DriveRecord& drive = drives_.active();
  if (drive.sourceKind == SourceKind::NoSource) return;
  Video& video = ui_.video;
  if (runChoiceDialog(ui_, Choice::CancelOrFormat) != 2) {
    video.attribute = 0x0F;
    ui_.showMessage(3);
    return;
  }
  video.attribute = 0x0F;
  ui_.showMessage(21);

  // Cancel at a prompt stops the format where it is; a sector that could not
  // be written is passed over, and the end says so.
  bool everySectorWritten = true;
  auto write = [&](int count, int first, std::span<const uint8_t> data) {
    SectorOutcome outcome = sectorIO_.writeSectors(count, first, data);
    if (outcome == SectorOutcome::WriteProtectCancelled ||
        outcome == SectorOutcome::NotReadyCancelled) {
      return false;
    }
    if (outcome != SectorOutcome::Done) everySectorWritten = false;
    return true;
  };
  auto giveUp = [&] {
    video.attribute = 0x0F;
    ui_.showMessage(3);
  };

  auto track = std::span<uint8_t>(workBuffer).first(kBlockBytes);
  for (int s = 0; s < kSectorsPerTrack; ++s) {
    fillBlankDiskSector(s, std::span<uint8_t, kSectorBytes>(track.data() + s * kSectorBytes, kSectorBytes));
  }
  if (!write(kSectorsPerTrack, sectors::kHeader, track)) return giveUp();
  std::fill(track.begin(), track.end(), 0);
  // Sectors 9-134: the rest of the song volume, the patches and the memo.
  for (int first = kSectorsPerTrack; first < sectors::kToneParameterArea; first += kSectorsPerTrack) {
    if (!write(kSectorsPerTrack, first, track)) return giveUp();
  }

  for (int slot = 0; slot < kToneSlots; ++slot) resetToFreeSlot(drive, slot);
  if (!write(1, sectors::kToneDirectory, drive.directoryBuffer)) return giveUp();
  if (!write(8, sectors::kToneParameterArea, drive.toneAreaBuffer)) return giveUp();

  auto memo = std::span<uint8_t, kSectorBytes>(ioBuffer.data(), kSectorBytes);
  fillBlankDiskSector(sectors::kMemo, memo);
  if (!write(1, sectors::kMemo, memo)) return giveUp();

  if (everySectorWritten) {
    uint16_t saved = video.cursor;
    video.attribute = 0x0F;
    video.cursor = drive.statusPosition;
    video.printString(driveStatusText(DriveStatusText::AllRight));
    video.cursor = saved;
  }
  video.attribute = 0x0F;
  ui_.showMessage(1);

  if (!identifyDisk(drive.sourceKind)) {
    // The disk could not be read back: the drive is given up, as after a
    // failed choice of its source, and its panel shows nothing.
    drive.image.close();
    drive.imageName.clear();
    uint16_t saved = video.cursor;
    video.attribute = 0x07;
    int top = drives_.isDrive2(drive) ? 8 : 1;
    for (int r = 0; r < 3; ++r) {
      video.cursor = at(top + r, 24);
      video.repeatChar(' ', 15);
    }
    video.cursor = saved;
  }
  countUnits();
  showFreeMemory();
  refreshToneLists();
  drawSelectionNumber();
  drawMemoBoxes();
  video.attribute = 0x0F;
  ui_.showMessage(everySectorWritten ? 1 : 7);
}

}  // namespace tonarc
