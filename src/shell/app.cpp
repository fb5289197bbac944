#include "shell/app.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "terminal/cp437.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "volume/open_volume.h"

namespace tonarc {

// The sector layer's questions, asked with the status-line dialogs, and its
// indicator, written into the Status field of the panel that shows the
// volume. A volume no panel shows (the floppy during an image transfer) has
// no indicator. Where the floppy device gave a reason, the question says it.
class App::Prompts : public SectorPrompts {
 public:
  Prompts(Ui& ui, Panels& panels, Diskette& diskette)
      : ui_(ui), panels_(panels), diskette_(diskette) {}

  Answer askInsertDisk(const Volume& volume) override {
    const int error = floppyError(volume);
    if (error == ENOENT || error == ENODEV || error == ENXIO) {
      // No disk can be put into a drive that is not there.
      constexpr std::string_view kStart = "No such device ";
      constexpr std::string_view kEnd = "! Connect the drive and press [Retry]";
      const size_t room = kScreenCols - 1 - kStart.size() - kEnd.size();
      return tonarc::ask(ui_, Choice::RetryOrCancelDisk,
                         std::string(kStart) +
                             fitToCells(cp437FromUtf8(volume.source().name()), room) +
                             std::string(kEnd));
    }
    return tonarc::ask(ui_, Choice::RetryOrCancelDisk);
  }
  Answer askBadSector(const Volume& volume, int sector) override {
    if (int error = floppyError(volume); error != 0) {
      return tonarc::ask(ui_, Choice::RetryOrIgnore,
                         std::string(messageText(Message::BadSector)) + " sector " +
                             std::to_string(sector) + ": " + std::strerror(error));
    }
    return tonarc::ask(ui_, Choice::RetryOrIgnore);
  }
  Answer askWriteProtected(const Volume&) override {
    return tonarc::ask(ui_, Choice::RetryOrCancelProtect);
  }

  void showDriveStatus(const Volume& volume, DriveStatusText text) override {
    if (text == DriveStatusText::Error) failed_ = &volume;
    const Panel* panel = panels_.showing(volume);
    if (panel == nullptr) return;
    show(*panel, text);
  }

  // Before each command: no transfer of it has failed yet.
  void forgetFailure() { failed_ = nullptr; }
  // The panel whose volume last showed "Error!!!" in this command, if a
  // panel still shows it.
  Panel* failedPanel() {
    for (Panel* panel : {&panels_.drive1(), &panels_.drive2()}) {
      if (failed_ != nullptr && panel->volume.get() == failed_) return panel;
    }
    return nullptr;
  }

  void show(const Panel& panel, DriveStatusText text) {
    Video& video = ui_.video;
    uint16_t saved = video.cursor;
    video.attribute = text == DriveStatusText::Error ? colour::kDriveError : colour::kBright;
    video.cursor = panel.statusPosition;
    video.printString(driveStatusText(text));
    video.cursor = saved;
    video.attribute = colour::kBright;
    // The indicator is the only sign of a long transfer, so it shows at once.
    ui_.present();
  }

 private:
  // The errno behind the floppy's last failure, 0 for an image or none.
  int floppyError(const Volume& volume) const {
    return volume.isFloppy() ? diskette_.lastError() : 0;
  }
  Ui& ui_;
  Panels& panels_;
  Diskette& diskette_;
  const Volume* failed_ = nullptr;  // only compared, never followed
};

namespace {

using Handler = void (App::*)();

struct KeyCommand {
  uint8_t firstKey;
  uint8_t secondKey;
  Handler handler;
};

}  // namespace

App::App(Console& console, Diskette& diskette, std::filesystem::path home,
         std::string floppyName, FileOps& fileOps)
    : console_(console),
      diskette_(diskette),
      home_(std::move(home)),
      ui_(console),
      floppyName_(std::move(floppyName)),
      fileOps_(fileOps),
      prompts_(std::make_unique<Prompts>(ui_, drives_, diskette_)) {}

App::~App() = default;

SectorPrompts& App::prompts() { return *prompts_; }

std::unique_ptr<Volume> App::openFloppy() {
  return std::make_unique<Volume>(makeDisketteBlocks(diskette_, floppyName_), *prompts_);
}

int App::run() {
  startUp();
  commandLoop();
  ui_.video.restoreVideo();
  console_.present();
  return 0;
}

void App::startUp() {
  ui_.video.initVideo();
  drawMainScreen();
  std::string problem = setUpWorkingDirectories(home_, diskette_);
  markDrive1Active();
  // Each said once, or every chooser would show an empty list without a
  // reason, or the frames would be garbled without one.
  std::string said = problem;
  for (const std::string& more :
       {startImage_.empty() ? std::string() : openInDrive1(startImage_), startNote_}) {
    if (!more.empty()) said += (said.empty() ? "" : " ") + more;
  }
  if (!said.empty()) showStatus(cp437FromUtf8(said), StatusKind::Error);
}

std::string App::openInDrive1(const std::filesystem::path& image) {
  drives_.setActive(drives_.drive1());
  Panel& drive = drives_.drive1();
  const std::string name = image.filename().string();
  auto opened = openImageFile(image, fileOps_);
  if (auto* error = std::get_if<std::string>(&opened)) return name + ": " + *error;
  drive.volume = std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(opened)),
                                          *prompts_);
  drive.imageName = name;
  // Identifies the disk and reads its catalogue; one that cannot be read
  // leaves the panel blank.
  readSourceAgain();
  refreshToneLists();
  drawSelectionNumber();
  drawMemoBoxes();
  return drive.volume ? std::string() : "Cannot read the disk in " + name + "!";
}

void App::commandLoop() {
  while (!quit_) {
    uint8_t key = ui_.readKey();
    dispatch(key);
  }
}

namespace {

// The commands in the order in which they are matched: the first entry whose
// key bytes fit wins. Commands built elsewhere hang in here as they come.
constexpr std::array<KeyCommand, 19> kKeyCommandTable = {{
    {0x0D, 0x0D, &App::editTone},
    {0x09, 0x09, &App::switchDrive},
    {0x7A, 0x5A, &App::dumpSampleMemory},
    {0x73, 0x53, &App::showPatchView},
    {0x64, 0x44, &App::selectSource},
    {0x61, 0x41, &App::showAboutPage},
    {0x66, 0x46, &App::formatBlankDisk},
    {0x69, 0x49, &App::transferImage},
    {0x6D, 0x4D, &App::editMemo},
    {0x70, 0x50, &App::putToneToPc},
    {0x63, 0x43, &App::copyTone},
    {0x67, 0x47, &App::convertSong},
    {0x53, 0x00, &App::deleteTone},
    {0x52, 0x00, &App::insertWaves},
    {0x48, 0x00, &App::selectionUp},
    {0x50, 0x00, &App::selectionDown},
    {0x4B, 0x00, &App::selectionLeft},
    {0x4D, 0x00, &App::selectionRight},
    {0x1B, 0x1B, &App::quitDialog},
}};

}  // namespace

int App::findKeyCommand(uint8_t key, uint8_t scanCode) {
  for (size_t i = 0; i < kKeyCommandTable.size(); ++i) {
    const KeyCommand& entry = kKeyCommandTable[i];
    bool matches = key != 0 ? entry.firstKey == key || entry.secondKey == key
                            : entry.firstKey == scanCode;
    if (matches) return static_cast<int>(i);
  }
  return -1;
}

bool App::dispatch(uint8_t key) {
  uint8_t scanCode = key == 0 ? ui_.readKey() : 0;
  int index = findKeyCommand(key, scanCode);
  if (index < 0) return false;

  markSelection(colour::kName);
  prompts_->forgetFailure();
  writeFailedOn_ = nullptr;
  (this->*kKeyCommandTable[index].handler)();
  finishWrites();
  // A drive whose write failed says so to the end, whatever the command
  // read from it afterwards.
  if (writeFailedOn_ != nullptr) prompts_->show(*writeFailedOn_, DriveStatusText::Error);
  if (!quit_) markSelection(colour::kSelection);
  return true;
}

void App::finishWrites() {
  for (Panel* panel : {&drives_.drive1(), &drives_.drive2()}) {
    if (!panel->volume) continue;
    SectorOutcome flushed = panel->volume->flush();
    if (!flushed.done()) {
      // The image is as it was before the command: the panel shows that.
      Panel& active = drives_.active();
      drives_.setActive(*panel);
      readSourceAgain();
      drives_.setActive(active);
      countUnits();
      refreshToneLists();
      prompts_->showDriveStatus(*panel->volume, DriveStatusText::Error);
      showWriteFailure(flushed);
    }
  }
}

void App::showWriteFailure(const SectorOutcome& outcome) {
  showStatus("Error! " + outcome.describe(), StatusKind::Error);
  // A read after the failed write (the catalogue read back) showed
  // "All Right!" in its place.
  Panel* failed = prompts_->failedPanel();
  writeFailedOn_ = failed != nullptr ? failed : &drives_.active();
  prompts_->show(*writeFailedOn_, DriveStatusText::Error);
}

void App::showStatus(std::string_view cp437, StatusKind kind) {
  ui_.video.attribute = kind == StatusKind::Error ? colour::kError : colour::kBright;
  ui_.showStatusText(fitToCells(cp437, kScreenCols - 1));
  ui_.video.attribute = colour::kPlain;
}

std::string App::shownPath(const std::filesystem::path& file) const {
  std::filesystem::path relative = file.lexically_relative(home_);
  const bool below = !relative.empty() && *relative.begin() != "..";
  return cp437FromUtf8((below ? relative : file).string());
}

OverwriteChoice App::askOverwrite(const std::filesystem::path& file) {
  constexpr std::string_view kAsk = " exists: Replace, New name or Cancel?";
  std::string question = fitToCells(shownPath(file), kScreenCols - 1 - kAsk.size());
  question += kAsk;
  switch (runChoiceDialog(ui_, Choice::ReplaceNewNameOrCancel, question)) {
    case 1:
      return OverwriteChoice::Replace;
    case 2:
      return OverwriteChoice::NewName;
    default:
      return OverwriteChoice::Keep;
  }
}

void App::quitDialog() {
  if (ask(ui_, Choice::ContinueOrQuit) == Answer::Right) quit_ = true;
}

}  // namespace tonarc
