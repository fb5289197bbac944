// The F command: the ActiveDrive's floppy or image becomes an empty W-30
// Sound & Song disk, and is then read back as a new source.

#include <algorithm>
#include <array>

#include "shell/app.h"
#include "ui/dialogs.h"
#include "volume/blank_disk.h"

namespace tonarc {

namespace {

std::span<uint8_t, kSectorBytes> sectorOf(std::span<uint8_t> track, int index) {
  return std::span<uint8_t, kSectorBytes>(track.data() + index * kSectorBytes, kSectorBytes);
}

}  // namespace

void App::formatBlankDisk() {
  Panel& drive = drives_.active();
  if (drive.sourceKind() == SourceKind::NoSource) return;
  Volume& volume = *drive.volume;
  Video& video = ui_.video;
  if (runChoiceDialog(ui_, Choice::CancelOrFormat) != 2) {
    video.attribute = 0x0F;
    ui_.showMessage(3);
    return;
  }
  video.attribute = 0x0F;
  ui_.showMessage(21);

  // The first write that does not get through stops the format where it
  // is, whatever the user answered at its question, and the end says so.
  SectorOutcome failure;
  bool diskChanged = false;
  auto write = [&](int count, int first, std::span<const uint8_t> data) {
    SectorOutcome outcome = volume.writeSectors(count, first, data);
    if (!outcome.done()) {
      failure = outcome;
      return false;
    }
    diskChanged = true;
    return true;
  };

  // The drive's own tone buffers are not blanked here but read back from the
  // disk at the end: a format given up half way must leave them holding what
  // the disk holds, or the next tone command would write a catalogue the
  // disk never had.
  std::array<uint8_t, kBlockBytes> trackBuffer{};
  std::array<uint8_t, kSectorBytes> memoBuffer{};
  auto writeBlankDisk = [&] {
    auto track = std::span<uint8_t>(trackBuffer);
    for (int s = 0; s < kSectorsPerTrack; ++s) fillBlankDiskSector(s, sectorOf(track, s));
    if (!write(kSectorsPerTrack, sectors::kHeader, track)) return false;
    std::fill(track.begin(), track.end(), 0);
    // Sectors 9-134: the rest of the song volume, the patches and the memo.
    for (int first = kSectorsPerTrack; first < sectors::kToneParameterArea;
         first += kSectorsPerTrack) {
      if (!write(kSectorsPerTrack, first, track)) return false;
    }
    // 32 free slots: the directory first, then the parameter area, as the
    // tone commands write them back.
    for (int s = 0; s < kSectorsPerTrack; ++s) {
      fillBlankDiskSector(sectors::kToneParameterArea + s, sectorOf(track, s));
    }
    constexpr int kAreaSectors = sectors::kToneDirectory - sectors::kToneParameterArea;
    if (!write(1, sectors::kToneDirectory, sectorOf(track, kAreaSectors))) return false;
    if (!write(kAreaSectors, sectors::kToneParameterArea, track)) return false;
    auto memo = std::span<uint8_t, kSectorBytes>(memoBuffer);
    fillBlankDiskSector(sectors::kMemo, memo);
    return write(1, sectors::kMemo, memo);
  };

  bool finished = writeBlankDisk();
  if (!finished && !diskChanged) {
    video.attribute = 0x0F;
    if (failure.givenUp()) {
      ui_.showMessage(3);
    } else {
      showWriteFailure(failure);
    }
    return;
  }
  if (finished) {
    uint16_t saved = video.cursor;
    video.attribute = 0x0F;
    video.cursor = drive.statusPosition;
    video.printString(driveStatusText(DriveStatusText::AllRight));
    video.cursor = saved;
  }
  video.attribute = 0x0F;
  ui_.showMessage(1);

  // Read back as a new source, also after a format given up half way, so
  // that the panel and the buffers show the disk as it now is.
  readSourceAgain();
  refreshToneLists();
  drawSelectionNumber();
  drawMemoBoxes();
  video.attribute = 0x0F;
  if (finished) {
    ui_.showMessage(1);
  } else if (failure.givenUp()) {
    ui_.showMessage(3);
  } else {
    showWriteFailure(failure);
  }
}

}  // namespace tonarc
