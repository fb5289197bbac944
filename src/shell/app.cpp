#include "shell/app.h"

#include <array>

#include "platform/cp437.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"

namespace tonarc {

// The sector layer's questions, asked with the status-line dialogs, and its
// indicator, written into the Status field of the panel that shows the
// volume. A volume no panel shows (the floppy during an image transfer) has
// no indicator.
class App::Prompts : public SectorPrompts {
 public:
  Prompts(Ui& ui, Panels& panels) : ui_(ui), panels_(panels) {}

  Answer askInsertDisk(const Volume&) override { return tonarc::ask(ui_, Choice::RetryOrCancelDisk); }
  Answer askBadSector(const Volume&, int) override { return tonarc::ask(ui_, Choice::RetryOrIgnore); }
  Answer askWriteProtected(const Volume&) override {
    return tonarc::ask(ui_, Choice::RetryOrCancelProtect);
  }

  void showDriveStatus(const Volume& volume, DriveStatusText text) override {
    const Panel* panel = panels_.showing(volume);
    if (panel == nullptr) return;
    Video& video = ui_.video;
    uint16_t saved = video.cursor;
    video.attribute = text == DriveStatusText::Error ? 0x47 : 0x0F;
    video.cursor = panel->statusPosition;
    video.printString(driveStatusText(text));
    video.cursor = saved;
    video.attribute = 0x0F;
    // The indicator is the only sign of a long transfer, so it shows at once.
    ui_.present();
  }

 private:
  Ui& ui_;
  Panels& panels_;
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
      prompts_(std::make_unique<Prompts>(ui_, drives_)) {}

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
  // Said once, or every chooser would show an empty list without a reason.
  if (!problem.empty()) {
    ui_.video.attribute = 0x8C;
    ui_.showStatusText(cp437FromUtf8(problem));
    ui_.video.attribute = 0x07;
  }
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

  markSelection(0x09);
  (this->*kKeyCommandTable[index].handler)();
  finishWrites();
  if (!quit_) markSelection(0x1B);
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
      showWriteFailure(flushed);
    }
  }
}

void App::showWriteFailure(const SectorOutcome& outcome) {
  ui_.video.attribute = 0x8C;
  ui_.showStatusText("Error! " + outcome.describe());
  ui_.video.attribute = 0x07;
}

void App::quitDialog() {
  if (runChoiceDialog(ui_, Choice::ContinueOrQuit) == 2) quit_ = true;
}

}  // namespace tonarc
