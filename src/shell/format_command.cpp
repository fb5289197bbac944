// F: the ActiveDrive's floppy or image becomes an empty W-30 Sound & Song
// disk, and is then read back as a new source. An image file that is no
// whole disk is refused, or made a whole blank one when it is empty; a disk
// of another instrument is named and asked about again.

#include <optional>
#include <variant>

#include "terminal/cp437.h"
#include "media/files.h"
#include "media/safe_file.h"
#include "shell/commands.h"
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

// The panel shows its disk anew, as after choosing it.
constexpr Reaction kNewSource =
    Reaction::Source | Reaction::ToneLists | Reaction::SelectionNumber | Reaction::Memo;

// An image file that is not 737,280 bytes: refused, or made a whole blank
// image when empty or gone, once asked. Nothing when F goes on with it.
std::optional<Reactions> refuseImageOfOtherSize(CommandContext& context, Panel& drive) {
  const auto* image = dynamic_cast<const ImageFile*>(&drive.volume->source());
  if (image == nullptr) return std::nullopt;  // the floppy, or an HFE image of its own size
  const ImageShape shape = shapeOf(*image);
  if (shape == ImageShape::WholeDisk) return std::nullopt;
  const std::filesystem::path path = image->path();
  const std::string name = fitToCells(context.shownPath(path), 28);
  if (shape == ImageShape::OtherSize) {
    // Formatting would leave a file of that size, which is no W-30 image.
    return StatusLine::fitted(name + " is " + groupedNumber(image->size()) +
                                  " bytes, not a disk's " + groupedNumber(kDiskBytes) +
                                  ": not formatted!",
                              Colour::Error);
  }
  // A file with nothing in it, or gone from its folder: only a whole blank
  // image makes it a disk again.
  const std::string question = name + (shape == ImageShape::Empty ? " is empty" : " is gone") +
                               ": make it a blank disk of " + groupedNumber(kDiskBytes) + " bytes?";
  if (ask(context.ui, Choice::CancelOrFormat, question) != Answer::Right) {
    return StatusLine::message(Message::UserAbort);
  }
  if (std::optional<std::string> reason = saveFile(path, blankImage())) {
    return StatusLine::fitted(
        "Cannot write " + context.shownPath(path) + ": " + cp437FromUtf8(*reason), Colour::Error);
  }
  auto opened = openImageFile(path, context.fileOps);
  if (auto* error = std::get_if<std::string>(&opened)) {
    // The file went while it was written: the drive has no source now.
    drive.volume.reset();
    drive.imageName.clear();
    context.screen.clearPanel();
    return StatusLine::fitted(cp437FromUtf8(*error), Colour::Error);
  }
  drive.volume = std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(opened)),
                                          context.prompts);
  return Reactions(kNewSource, StatusLine::fitted("Wrote " + context.shownPath(path) +
                                                  ", a blank W-30 disk of " +
                                                  groupedNumber(kDiskBytes) + " bytes"));
}

}  // namespace

Reactions formatBlankDisk(CommandContext& context) {
  Ui& ui = context.ui;
  Panel& drive = context.drives.active();
  if (drive.sourceKind() == SourceKind::NoSource) return {};
  if (std::optional<Reactions> refused = refuseImageOfOtherSize(context, drive)) return *refused;
  Volume& volume = *drive.volume;
  // A disk whose header names another instrument is named, and asked about
  // once more, before the usual warning.
  const std::string other = volume.model() == ModelKind::W30 ? "" : headerDiskName(volume.header);
  if (!other.empty()) {
    const std::string question =
        "Not a W-30 disk: " + fitToCells(other, 32) + "! Format it all the same?";
    if (ask(ui, Choice::CancelOrFormat, question) != Answer::Right) {
      return StatusLine::message(Message::UserAbort);
    }
  }
  if (ask(ui, Choice::CancelOrFormat) != Answer::Right) {
    return StatusLine::message(Message::UserAbort);
  }
  ui.say(Message::Formatting);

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
  const StatusLine end = finished            ? StatusLine::message(Message::KeyHint)
                         : failure.givenUp() ? StatusLine::message(Message::UserAbort)
                                             : StatusLine::writeFailure(failure);
  if (!finished && !result.diskChanged) return end;
  if (finished) {
    Video& video = ui.video;
    uint16_t saved = video.cursor;
    video.print(drive.statusPosition, driveStatusText(DriveStatusText::AllRight), Colour::Bright);
    video.cursor = saved;
  }
  ui.say(Message::KeyHint);
  // Read back as a new source, also after a format given up half way, so
  // that the panel and the buffers show the disk as it now is.
  return {kNewSource, end};
}

}  // namespace tonarc
