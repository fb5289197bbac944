// D: a drive's source, the floppy (DISK) or an image file of D_IMAGES (FILE),
// or a new blank image made there. The panel keeps the disk it shows until
// the new one is identified.

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "terminal/cp437.h"
#include "media/files.h"
#include "media/journal_name.h"
#include "media/safe_file.h"
#include "shell/commands.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "ui/text_entry.h"
#include "volume/format_volume.h"
#include "volume/open_volume.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc {

namespace {

constexpr std::string_view kNewImageOffer = "<new image>";
constexpr int kNewNameCells = 31;

// The longest name the file system takes in a directory, in bytes.
size_t nameLimit(const std::filesystem::path& dir) {
  const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// The file a typed name makes in D_IMAGES, or the words that refuse it: a
// name with no extension gets a W-30 image's ".sdk"; ".hfe" makes an HFE image.
std::variant<std::filesystem::path, std::string> newImagePath(const std::filesystem::path& dir,
                                                              const std::string& typed) {
  std::string name = utf8FromCp437(typed);
  if (name.find('/') != std::string::npos) return std::string("A file name cannot hold a \"/\"!");
  // A name with a leading dot would hide the image from the chooser.
  if (name.front() == '.') return std::string("A file name cannot begin with a \".\"!");
  if (name.find('.', 1) == std::string::npos) name += ".sdk";
  if (name.size() > nameLimit(dir)) {
    return "The name is too long: this folder takes " + std::to_string(nameLimit(dir)) +
           " bytes at most!";
  }
  const std::filesystem::path path = dir / name;
  // An image whose journal could not be named beside it could never be changed.
  if (journalNameProblem(path)) {
    return "The name is too long: an image here takes " +
           std::to_string(nameLimit(dir) - kJournalSuffix.size()) + " bytes at most!";
  }
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() !=
      std::filesystem::file_type::not_found) {
    return name + " exists already: give another name!";
  }
  return path;
}

// "<new image>" of D's chooser: a name asked for in a window, and a blank
// W-30 image of that name made in D_IMAGES. The file made, or none with the
// reason on the status line.
std::optional<ChosenFile> makeNewImage(Ui& ui, const std::filesystem::path& home) {
  Video& video = ui.video;
  ui.say("Name of the new image (no extension: .sdk is added; name.hfe: an HFE image)");
  video.openWindow(at(7, 20), 40, 1, Colour::NameWindow, "New image");
  video.print(at(8, 22), "Name:", Colour::NameWindow);
  const std::filesystem::path dir = workingDirectory(home, masks::kImages);
  const std::string typed = longLineEntry(ui, at(8, 28), Colour::NameWindow, kNewNameCells,
                                          static_cast<int>(nameLimit(dir)))
                                .text;
  video.closeWindow();

  if (typed.empty()) {
    ui.say(Message::UserAbort);
    return std::nullopt;
  }
  auto path = newImagePath(dir, typed);
  if (auto* refused = std::get_if<std::string>(&path)) {
    ui.say(cp437FromUtf8(*refused));
    return std::nullopt;
  }
  const std::filesystem::path& file = std::get<std::filesystem::path>(path);
  const std::string name = file.filename().string();
  auto bytes = imageFileBytes(imageFormatFor(file), blankImage());
  std::optional<std::string> failed;
  if (auto* error = std::get_if<std::string>(&bytes)) {
    failed = *error;
  } else {
    failed = saveFile(file, std::get<std::vector<uint8_t>>(bytes));
  }
  if (failed) {
    ui.showStatus(cp437FromUtf8("Cannot create " + name + ": " + *failed));
    return std::nullopt;
  }
  return ChosenFile{file, name};
}

}  // namespace

Reactions selectSource(CommandContext& context) {
  Ui& ui = context.ui;
  MainScreen& screen = context.screen;
  const Answer choice = ask(ui, Choice::DiskOrFile);
  if (choice == Answer::Escape) return {};
  const bool disk = choice == Answer::Left;
  Panels& drives = context.drives;
  Panel& drive = drives.active();
  Panel& other = drives.other(drive);
  const char* otherName = drives.isDrive2(other) ? "DRIVE 2" : "DRIVE 1";

  // Two panels on one disk would each keep their own copy of its catalogue,
  // and the second to write would undo the first.
  if (disk && other.sourceKind() == SourceKind::Floppy) {
    return StatusLine::text(std::string("The diskette is already read by ") + otherName + "!");
  }

  // Until a new disk is identified the panel keeps the one it shows: Esc in
  // the chooser, a refused file or Cancel at the floppy leave it as it was.
  auto keepPanel = [&](std::string_view utf8Message) -> Reactions {
    return StatusLine::text(cp437FromUtf8(utf8Message));
  };
  std::unique_ptr<Volume> previous;
  std::string previousName = drive.imageName;
  std::string created;  // the name of an image made here
  std::filesystem::path chosenFile;  // none for the floppy
  auto tryNew = [&](std::unique_ptr<Volume> fresh, std::string name) {
    previous = std::move(drive.volume);
    drive.volume = std::move(fresh);
    drive.imageName = std::move(name);
    if (screen.identifyDisk()) return true;
    drive.volume = std::move(previous);
    drive.imageName = previousName;
    if (drive.volume) {
      screen.showPanelFields();
    } else {
      screen.clearPanel();
    }
    return false;
  };

  if (disk) {
    if (!tryNew(context.openFloppy(), "")) return {};
  } else {
    ui.video.cursor = at(6, 21);
    auto chosen = chooseFile(ui, context.home, masks::kImages, kNewImageOffer);
    if (!chosen) return {};
    if (chosen->offer) {
      chosen = makeNewImage(ui, context.home);
      if (!chosen) return {};
      created = chosen->name;
    }
    if (other.sourceKind() == SourceKind::Image && other.volume->source().isFile(chosen->path)) {
      return keepPanel(chosen->name + " is already shown in " + otherName + "!");
    }
    std::unique_ptr<Volume> fresh;
    if (drive.sourceKind() == SourceKind::Image && drive.volume->source().isFile(chosen->path)) {
      // The image this panel holds open and locked: read it again.
      fresh = std::move(drive.volume);
    } else {
      auto opened = openImageFile(chosen->path, context.fileOps);
      if (auto* error = std::get_if<std::string>(&opened)) return keepPanel(*error);
      fresh = std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(opened)),
                                       context.prompts);
    }
    chosenFile = chosen->path;
    if (!tryNew(std::move(fresh), chosen->name)) return {};
  }
  // The old source goes only now: its image is closed and its lock let go.
  previous.reset();
  drive.foreign = foreignSource(*drive.volume, chosenFile);

  const ModelKind model = drive.volume->model();
  if (model == ModelKind::S50 || model == ModelKind::S10 || model == ModelKind::OtherModel ||
      drive.volume->diskType() != DiskType::SoundAndSong) {
    // No tones show: the memo and list of the disk before go, and the
    // figures with them.
    drive.selectedTone = 0;
    Video& video = ui.video;
    video.blankBox(at(17, drives.isDrive2(drive) ? 26 : 11), 12, 5, Colour::Plain);
    video.blankBox(at(1, drives.isDrive2(drive) ? 61 : 41), 17, 17, Colour::Plain);
    screen.drawSelectionNumber();
    screen.showFreeMemory();
    if (!drive.foreign.empty()) {
      const std::string what =
          disk ? std::string("The diskette") : cp437FromUtf8(drive.imageName);
      return StatusLine::fitted(what + ": " + drive.foreign, Colour::Error);
    }
    return StatusLine::message(Message::KeyHint);
  }

  // The memory and the memo of a new source show before its list, as they
  // always have: the memo sector is read first.
  drive.volume->readToneAreas();
  screen.countUnits();
  screen.showFreeMemory();
  screen.drawMemoBoxes();
  if (created.empty()) return Reaction::ToneLists | Reaction::SelectionNumber;
  return {Reaction::ToneLists | Reaction::SelectionNumber,
          StatusLine::text(fitToCells(cp437FromUtf8(created + " created in D_IMAGES."),
                                      kScreenCols - 1, Shortening::KeepBothEnds))};
}

}  // namespace tonarc
