// The F command: the ActiveDrive's floppy or image becomes an empty W-30
// Sound & Song disk, and is then read back as a new source.

#include "shell/app.h"
#include "ui/dialogs.h"
#include "volume/format_volume.h"

namespace tonarc {

namespace {

// The status indicator already says Writing...; the screen shows no more.
class NoFormatProgress : public FormatProgress {
 public:
  void sectorsWritten(int, int) override {}
};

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
  // The drive's own tone buffers are not blanked here but read back from the
  // disk at the end: a format given up half way must leave them holding what
  // the disk holds, or the next tone command would write a catalogue the
  // disk never had.
  NoFormatProgress progress;
  FormatResult result = formatVolume(volume, progress);
  const bool finished = result.done();
  const SectorOutcome& failure = result.outcome;
  if (!finished && !result.diskChanged) {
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
