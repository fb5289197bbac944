// The drive panels: choosing a drive's source, identifying its disk, and
// showing its free memory, tone list and memo.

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
#include "shell/app.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "ui/text_entry.h"
#include "volume/format_volume.h"
#include "volume/open_volume.h"
#include "wave/tone_block.h"

namespace tonarc {

namespace {

constexpr int kFieldWidth = 15;

// A name as the Source field shows it: 15 cells, shortened with a mark.
std::string fieldText(std::string_view text) {
  std::string out = fitToCells(text, kFieldWidth);
  out.resize(kFieldWidth, ' ');
  return out;
}

int panelTop(const Panels& drives, const Panel& drive) {
  return drives.isDrive2(drive) ? 8 : 1;
}

constexpr std::string_view kNewImageOffer = "<new image>";
constexpr int kNewNameCells = 31;
constexpr uint8_t kNewImageWindowAttr = 0x1B;  // the I command's window, for the same kind of name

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
  video.attribute = colour::kBright;
  ui.showStatusText("Name of the new image (no extension: .sdk is added; name.hfe: an HFE image)");
  video.attribute = kNewImageWindowAttr;
  video.cursor = at(7, 20);
  video.openWindow(40, 1);
  video.cursor = at(7, 22);
  video.printString(cp437FromUtf8("╣ New image ╠"));
  video.cursor = at(8, 22);
  video.printString("Name:");
  video.cursor = at(8, 28);
  const std::filesystem::path dir = workingDirectory(home, masks::kImages);
  const std::string typed = longLineEntry(ui, kNewNameCells, static_cast<int>(nameLimit(dir))).text;
  video.closeWindow();

  video.attribute = colour::kBright;
  if (typed.empty()) {
    ui.showMessage(Message::UserAbort);
    return std::nullopt;
  }
  auto path = newImagePath(dir, typed);
  if (auto* refused = std::get_if<std::string>(&path)) {
    ui.showStatusText(cp437FromUtf8(*refused));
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
    ui.showStatusText(
        fitToCells(cp437FromUtf8("Cannot create " + name + ": " + *failed), kScreenCols - 1));
    return std::nullopt;
  }
  return ChosenFile{file, name};
}

}  // namespace

void App::selectSource() {
  const Answer choice = ask(ui_, Choice::DiskOrFile);
  if (choice == Answer::Escape) return;
  const bool disk = choice == Answer::Left;
  Panel& drive = drives_.active();
  Panel& other = drives_.other(drive);
  const char* otherName = drives_.isDrive2(other) ? "DRIVE 2" : "DRIVE 1";

  // Two panels on one disk would each keep their own copy of its catalogue,
  // and the second to write would undo the first.
  if (disk && other.sourceKind() == SourceKind::Floppy) {
    ui_.video.attribute = colour::kBright;
    ui_.showStatusText(std::string("The diskette is already read by ") + otherName + "!");
    return;
  }

  // Until a new disk is identified the panel keeps the one it shows: Esc in
  // the chooser, a refused file or Cancel at the floppy leave it as it was.
  auto keepPanel = [&](std::string_view utf8Message) {
    if (!utf8Message.empty()) {
      ui_.video.attribute = colour::kBright;
      ui_.showStatusText(cp437FromUtf8(utf8Message));
    }
  };
  std::unique_ptr<Volume> previous;
  std::string previousName = drive.imageName;
  std::string created;  // the name of an image made here
  auto tryNew = [&](std::unique_ptr<Volume> fresh, std::string name) {
    previous = std::move(drive.volume);
    drive.volume = std::move(fresh);
    drive.imageName = std::move(name);
    if (identifyDisk()) return true;
    drive.volume = std::move(previous);
    drive.imageName = previousName;
    if (drive.volume) {
      showPanelFields();
    } else {
      clearPanel();
    }
    return false;
  };

  if (disk) {
    if (!tryNew(openFloppy(), "")) return;
  } else {
    ui_.video.cursor = at(6, 21);
    auto chosen = chooseFile(ui_, home_, masks::kImages, kNewImageOffer);
    if (!chosen) return;
    if (chosen->offer) {
      chosen = makeNewImage(ui_, home_);
      if (!chosen) return;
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
      auto opened = openImageFile(chosen->path, fileOps());
      if (auto* error = std::get_if<std::string>(&opened)) return keepPanel(*error);
      fresh = std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(opened)),
                                       prompts());
    }
    if (!tryNew(std::move(fresh), chosen->name)) return;
  }
  // The old source goes only now: its image is closed and its lock let go.
  previous.reset();

  const ModelKind model = drive.volume->model();
  if (model == ModelKind::S50 || model == ModelKind::S10 || model == ModelKind::OtherModel ||
      drive.volume->diskType() != DiskType::SoundAndSong) {
    drive.selectedTone = 0;
    Video& video = ui_.video;
    int shift = drives_.isDrive2(drive) ? 15 : 0;
    video.attribute = colour::kPlain;
    video.cursor = at(17, 11 + shift);
    video.blankBox(12, 5);
    video.cursor = at(1, drives_.isDrive2(drive) ? 61 : 41);
    video.blankBox(17, 17);
    drawSelectionNumber();
    showFreeMemory();
    video.attribute = colour::kBright;
    ui_.showMessage(Message::KeyHint);
    return;
  }

  drive.volume->readToneAreas();
  countUnits();
  showFreeMemory();
  drawMemoBoxes();
  refreshToneLists();
  drawSelectionNumber();
  if (!created.empty()) {
    ui_.video.attribute = colour::kBright;
    ui_.showStatusText(fitToCells(cp437FromUtf8(created + " created in D_IMAGES."), kScreenCols - 1,
                                  Shortening::KeepBothEnds));
  }
}

void App::dropSource(Panel& drive) {
  drive.volume.reset();
  drive.imageName.clear();
}

void App::readSourceAgain() {
  Panel& drive = drives_.active();
  if (!drive.volume || !identifyDisk()) {
    // As after a failed choice of its source: no source, a blank panel.
    dropSource(drive);
    clearPanel();
  } else if (drive.showsSlots()) {
    // The tone areas of a W-30, S-550 or S-330 disk, as choosing it reads them.
    drive.volume->readToneAreas();
  }
  countUnits();
  showFreeMemory();
}

bool App::identifyDisk() {
  Panel& drive = drives_.active();
  drive.volume->identify();
  if (!drive.volume->identified()) {
    drive.volume.reset();
    return false;
  }
  showPanelFields();
  return true;
}

void App::showPanelFields() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  int top = panelTop(drives_, drive);
  uint16_t saved = video.cursor;
  video.attribute = colour::kName;
  video.cursor = at(top, 24);
  // All five cells, so that a name with a NUL (a header never written)
  // covers the name shown before it.
  std::string model(drive.volume->identity().modelName.data(), 5);
  std::replace(model.begin(), model.end(), '\0', ' ');
  video.printString(model);
  video.cursor = at(top + 1, 24);
  // Padded, so that a shorter text covers a longer one shown before.
  video.printString(fieldText(diskTypeText(drive.volume->diskType())));
  video.cursor = at(top + 2, 24);
  video.repeatChar(' ', kFieldWidth);
  video.cursor = at(top + 2, 24);
  if (drive.sourceKind() == SourceKind::Floppy) {
    video.printString("Diskette       ");
  } else if (drive.sourceKind() == SourceKind::Image) {
    video.printString(fieldText(cp437FromUtf8(drive.imageName)));
  }
  video.cursor = saved;
}

void App::clearPanel() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  int top = panelTop(drives_, drive);
  uint16_t saved = video.cursor;
  video.attribute = colour::kPlain;
  for (int r = 0; r < 3; ++r) {
    video.cursor = at(top + r, 24);
    video.repeatChar(' ', kFieldWidth);
  }
  showFreeMemory();
  video.attribute = colour::kPlain;
  video.cursor = at(1, drives_.isDrive2(drive) ? 61 : 41);
  video.blankBox(17, 17);
  video.cursor = at(17, drives_.isDrive2(drive) ? 26 : 11);
  video.blankBox(12, 5);
  drawSelectionNumber();
  video.cursor = saved;
}

void App::countUnits() {
  Panel& drive = drives_.active();
  memoryCount_ = drive.volume ? drive.volume->memoryCount() : MemoryCount{};
}

void App::showFreeMemory() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  int row = drives_.isDrive2(drive) ? 11 : 4;
  uint16_t saved = video.cursor;
  if (!drive.holdsSoundDisk()) {
    for (int r = row; r <= row + 1; ++r) {
      video.cursor = at(r, 24);
      video.repeatChar(' ', 6);
      video.cursor = at(r, 35);
      video.repeatChar(' ', 1);
      video.cursor = at(r, 37);
      video.repeatChar(' ', 1);
    }
  } else {
    video.attribute = colour::kBright;
    for (int bank = 0; bank < 2; ++bank) {
      uint32_t units = bank == 0 ? memoryCount_.freeA : memoryCount_.freeB;
      uint32_t tenths = units * 4;
      video.cursor = at(row + bank, 24);
      video.printNumber(units * 24576, 6);
      video.cursor = at(row + bank, 35);
      video.printNumber(tenths / 10, 1);
      video.cursor = at(row + bank, 37);
      video.printNumber(tenths % 10, 1);
    }
  }
  video.attribute = colour::kPlain;
  video.cursor = saved;
}

void App::refreshToneLists() {
  Video& video = ui_.video;
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    int col = drives_.isDrive2(*drive) ? 61 : 41;
    uint16_t saved = video.cursor;
    video.cursor = at(1, col);
    video.blankBox(17, 17);
    video.cursor = saved;
    if (!drive->holdsSoundDisk()) continue;
    Volume& volume = *drive->volume;
    SectorOutcome outcome =
        volume.readSectors(1, sectors::kToneDirectory, volume.directoryBuffer);
    if (outcome == SectorOutcome::BadSectorIgnored || outcome == SectorOutcome::Failed) {
      // From now on the drive's tones, memory and memo stay hidden and the
      // tone commands refuse it, until its disk is chosen again.
      volume.markUnreadable();
      continue;
    }
    video.attribute = colour::kName;
    for (int slot = 0; slot < kToneSlots; ++slot) {
      const uint8_t* entry = volume.directoryEntry(slot);
      std::string name;
      if (isFreeSlot(directoryEntryAt(entry))) {
        name.assign(8, ' ');
      } else {
        for (int i = 0; i < 8 && entry[i] != 0; ++i) name += static_cast<char>(entry[i]);
      }
      video.cursor = at(2 + slot % 16, col + (slot < 16 ? 0 : 9));
      video.printString(name);
    }
    video.cursor = saved;
  }
}

bool App::writeToneAreas() { return drives_.active().volume->writeToneAreas().done(); }

void App::readToneAreas() { drives_.active().volume->readToneAreas(); }

}  // namespace tonarc
