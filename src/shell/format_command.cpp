// The F command: the ActiveDrive's floppy or image becomes an empty W-30
// Sound & Song disk, and is then read back as a new source. An image file
// that is no whole disk is refused, or made a whole blank one when it is
// empty; a disk of another instrument is named and asked about again.

#include <variant>

#include "terminal/cp437.h"
#include "media/files.h"
#include "media/safe_file.h"
#include "shell/app.h"
#include "ui/dialogs.h"
#include "volume/format_volume.h"
#include "volume/open_volume.h"

namespace tonarc {

namespace {

// The status indicator already says Writing...; the screen shows no more.
class NoFormatProgress : public FormatProgress {
 public:
  void sectorsWritten(int, int) override {}
};

// A raw image file that is no whole disk, as F finds it.
enum class ImageShape : uint8_t { WholeDisk, Empty, Gone, OtherSize };

ImageShape shapeOf(const ImageFile& image) {
  if (!image.sameFileAs(image.path())) return ImageShape::Gone;
  if (image.size() == 0) return ImageShape::Empty;
  return image.size() == kDiskBytes ? ImageShape::WholeDisk : ImageShape::OtherSize;
}

}  // namespace

bool App::refuseImageOfOtherSize(Panel& drive) {
  const auto* image = dynamic_cast<const ImageFile*>(&drive.volume->source());
  if (image == nullptr) return false;  // the floppy, or an HFE image of its own size
  const ImageShape shape = shapeOf(*image);
  if (shape == ImageShape::WholeDisk) return false;
  const std::filesystem::path path = image->path();
  const std::string name = fitToCells(shownPath(path), 28);
  if (shape == ImageShape::OtherSize) {
    // Formatting would leave a file of that size, which is no W-30 image.
    showStatus(name + " is " + groupedNumber(image->size()) + " bytes, not a disk's " +
                   groupedNumber(kDiskBytes) + ": not formatted!",
               StatusKind::Error);
    return true;
  }
  // A file with nothing in it, or gone from its folder: only a whole blank
  // image makes it a disk again.
  const std::string question = name + (shape == ImageShape::Empty ? " is empty" : " is gone") +
                               ": make it a blank disk of " + groupedNumber(kDiskBytes) + " bytes?";
  if (ask(ui_, Choice::CancelOrFormat, question) != Answer::Right) {
    ui_.say(Message::UserAbort);
    return true;
  }
  if (std::optional<std::string> reason = saveFile(path, blankImage())) {
    showStatus("Cannot write " + shownPath(path) + ": " + cp437FromUtf8(*reason),
               StatusKind::Error);
    return true;
  }
  auto opened = openImageFile(path, fileOps());
  if (auto* error = std::get_if<std::string>(&opened)) {
    dropSource(drive);
    clearPanel();
    showStatus(cp437FromUtf8(*error), StatusKind::Error);
    return true;
  }
  drive.volume = std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(opened)),
                                          prompts());
  readSourceAgain();
  refreshToneLists();
  drawSelectionNumber();
  drawMemoBoxes();
  showStatus("Wrote " + shownPath(path) + ", a blank W-30 disk of " + groupedNumber(kDiskBytes) +
             " bytes");
  return true;
}

void App::formatBlankDisk() {
  Panel& drive = drives_.active();
  if (drive.sourceKind() == SourceKind::NoSource) return;
  if (refuseImageOfOtherSize(drive)) return;
  Volume& volume = *drive.volume;
  Video& video = ui_.video;
  // A disk whose header names another instrument is named, and asked about
  // once more, before the usual warning.
  const std::string other = volume.model() == ModelKind::W30 ? "" : headerDiskName(volume.header);
  if (!other.empty()) {
    const std::string question =
        "Not a W-30 disk: " + fitToCells(other, 32) + "! Format it all the same?";
    if (ask(ui_, Choice::CancelOrFormat, question) != Answer::Right) {
      ui_.say(Message::UserAbort);
      return;
    }
  }
  if (ask(ui_, Choice::CancelOrFormat) != Answer::Right) {
    video.attribute = colour::kBright;
    ui_.showMessage(Message::UserAbort);
    return;
  }
  video.attribute = colour::kBright;
  ui_.showMessage(Message::Formatting);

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
    video.attribute = colour::kBright;
    if (failure.givenUp()) {
      ui_.showMessage(Message::UserAbort);
    } else {
      showWriteFailure(failure);
    }
    return;
  }
  if (finished) {
    uint16_t saved = video.cursor;
    video.attribute = colour::kBright;
    video.cursor = drive.statusPosition;
    video.printString(driveStatusText(DriveStatusText::AllRight));
    video.cursor = saved;
  }
  video.attribute = colour::kBright;
  ui_.showMessage(Message::KeyHint);

  // Read back as a new source, also after a format given up half way, so
  // that the panel and the buffers show the disk as it now is.
  readSourceAgain();
  refreshToneLists();
  drawSelectionNumber();
  drawMemoBoxes();
  video.attribute = colour::kBright;
  if (finished) {
    ui_.showMessage(Message::KeyHint);
  } else if (failure.givenUp()) {
    ui_.showMessage(Message::UserAbort);
  } else {
    showWriteFailure(failure);
  }
}

}  // namespace tonarc
