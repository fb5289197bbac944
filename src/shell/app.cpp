#include "shell/app.h"

#include <array>

#include "terminal/cp437.h"
#include "shell/commands.h"
#include "ui/file_chooser.h"
#include "volume/open_volume.h"

namespace tonarc {

App::App(Console& console, Diskette& diskette, std::filesystem::path home, std::string floppyName,
         FileOps& fileOps, Audition* audition)
    : console_(console),
      ui_(console),
      screen_(ui_, drives_),
      prompts_(ui_, drives_, diskette),
      soundCard_(audition ? nullptr : soundCardAudition()),
      context_{ui_,     drives_,         screen_,
               prompts_, diskette,       std::move(floppyName),
               fileOps, std::move(home), audition ? *audition : *soundCard_} {}

int App::run() {
  startUp();
  commandLoop();
  ui_.video.restoreVideo();
  console_.present();
  return 0;
}

void App::startUp() {
  ui_.video.initVideo();
  screen_.drawMainScreen();
  std::string problem = setUpWorkingDirectories(context_.home, context_.diskette);
  screen_.markDrive1Active();
  // Each said once, or every chooser would show an empty list without a
  // reason, or the frames would be garbled without one.
  std::string said = problem;
  for (const std::string& more :
       {startImage_.empty() ? std::string() : openInDrive1(startImage_), startNote_}) {
    if (!more.empty()) said += (said.empty() ? "" : " ") + more;
  }
  if (!said.empty()) ui_.showStatus(cp437FromUtf8(said), Colour::Error);
}

std::string App::openInDrive1(const std::filesystem::path& image) {
  drives_.setActive(drives_.drive1());
  Panel& drive = drives_.drive1();
  const std::string name = image.filename().string();
  auto opened = openImageFile(image, context_.fileOps);
  if (auto* error = std::get_if<std::string>(&opened)) return name + ": " + *error;
  drive.volume =
      std::make_unique<Volume>(std::move(std::get<std::unique_ptr<BlockSource>>(opened)), prompts_);
  drive.imageName = name;
  // Identifies the disk and reads its catalogue; one that cannot be read
  // leaves the panel blank.
  react(Reaction::Source | Reaction::ToneLists | Reaction::SelectionNumber | Reaction::Memo);
  if (!drive.volume) return "Cannot read the disk in " + name + "!";
  // As when D opens it: what the file is, for every command that refuses it.
  drive.foreign = foreignSource(*drive.volume, image);
  return drive.foreign.empty() ? std::string() : name + ": " + drive.foreign;
}

void App::commandLoop() {
  while (!quit_) {
    uint8_t key = ui_.readKey();
    dispatch(key);
  }
}

namespace {

struct KeyCommand {
  uint8_t firstKey;
  uint8_t secondKey;
  Command command;
};

// The commands in the order in which they are matched: the first entry whose
// key bytes fit wins. An entry of 0 as its second key is an extended key's
// scan code.
constexpr std::array<KeyCommand, 20> kKeyCommandTable = {{
    {0x0D, 0x0D, &editTone},        {0x09, 0x09, &switchDrive},   {0x7A, 0x5A, &dumpSampleMemory},
    {0x73, 0x53, &showPatchView},   {0x64, 0x44, &selectSource},  {0x61, 0x41, &showAboutPage},
    {0x66, 0x46, &formatBlankDisk}, {0x69, 0x49, &transferImage}, {0x6D, 0x4D, &editMemo},
    {0x70, 0x50, &putToneToPc},     {0x63, 0x43, &copyTone},      {0x67, 0x47, &convertSong},
    {0x53, 0x00, &deleteTone},      {0x52, 0x00, &insertWaves},   {0x48, 0x00, &selectionUp},
    {0x50, 0x00, &selectionDown},   {0x4B, 0x00, &selectionLeft}, {0x4D, 0x00, &selectionRight},
    {0x1B, 0x1B, &quitDialog},      {0x20, 0x20, &playSelected},
}};

}  // namespace

int App::findKeyCommand(uint8_t key, uint8_t scanCode) {
  for (size_t i = 0; i < kKeyCommandTable.size(); ++i) {
    const KeyCommand& entry = kKeyCommandTable[i];
    bool matches =
        key != 0 ? entry.firstKey == key || entry.secondKey == key : entry.firstKey == scanCode;
    if (matches) return static_cast<int>(i);
  }
  return -1;
}

bool App::dispatch(uint8_t key) {
  uint8_t scanCode = key == 0 ? ui_.readKey() : 0;
  // Any key silences what plays; Space then only stops it.
  if (context_.audition.stop() && key == ' ') return true;
  int index = findKeyCommand(key, scanCode);
  if (index < 0) return false;

  const CellScreen before = console_.screen();
  screen_.markSelection(Colour::Name);
  prompts_.forgetFailure();
  ui_.forgetStatusWritten();
  react(kKeyCommandTable[index].command(context_));
  finishWrites();
  prompts_.repeatWriteFailure();
  if (!quit_) screen_.markSelection(Colour::Selection);
  settleStatusLine(before);
  return true;
}

// The status line speaks of the screen as it is. What a command reported
// while it worked, or asked, goes when it ends; what the one before it came
// to goes once this one changes what the panels show without a word of its
// own. A key that changes nothing leaves the line as it was.
void App::settleStatusLine(const CellScreen& before) {
  if (quit_) return;
  bool panelsChanged = false;
  const CellScreen& now = console_.screen();
  for (int r = 0; r < kStatusRow && !panelsChanged; ++r) {
    for (int c = 0; c < kScreenCols && !panelsChanged; ++c) {
      panelsChanged = !(now.at(r, c) == before.at(r, c));
    }
  }
  const bool stale = ui_.statusWritten() ? ui_.statusTransient() : panelsChanged;
  if (stale) ui_.say(Message::KeyHint);
}

void App::react(const Reactions& reactions) {
  Reaction redraw = reactions.redraw;
  if (has(redraw, Reaction::Source)) screen_.readSourceAgain();
  if (has(redraw, Reaction::Floppy) && screen_.readFloppyPanelsAgain()) {
    // The figures belong to the active panel again.
    screen_.countUnits();
    redraw = redraw | Reaction::ToneLists | Reaction::SelectionNumbers | Reaction::Memo;
  }
  if (has(redraw, Reaction::Memory)) {
    screen_.countUnits();
    screen_.showFreeMemory();
  }
  if (has(redraw, Reaction::OtherMemory)) {
    Panel& active = drives_.active();
    drives_.setActive(drives_.other(active));
    screen_.countUnits();
    screen_.showFreeMemory();
    drives_.setActive(active);
    screen_.countUnits();
  }
  if (has(redraw, Reaction::ToneLists)) screen_.refreshToneLists();
  if (has(redraw, Reaction::SelectionNumbers)) {
    screen_.drawSelectionNumbers();
  } else if (has(redraw, Reaction::SelectionNumber)) {
    screen_.drawSelectionNumber();
  }
  if (has(redraw, Reaction::ToneDetails)) screen_.drawToneDetails();
  if (has(redraw, Reaction::Bar)) screen_.markSelection(Colour::Selection);
  if (has(redraw, Reaction::Memo)) screen_.drawMemoBoxes();
  reactions.status.show(ui_, prompts_);
  if (has(redraw, Reaction::ToneLamp)) screen_.lightLamp(Lamp::Tone);
  if (has(redraw, Reaction::Quit)) quit_ = true;
}

void App::finishWrites() {
  for (Panel* panel : {&drives_.drive1(), &drives_.drive2()}) {
    // A command that flushed its own writes, as each song of G is, leaves
    // nothing whose failure the end could report without its name.
    if (!panel->volume || !panel->volume->writtenSinceFlush()) continue;
    SectorOutcome flushed = panel->volume->flush();
    if (!flushed.done()) {
      // The image is as it was before the command: the panel shows that.
      Panel& active = drives_.active();
      drives_.setActive(*panel);
      screen_.readSourceAgain();
      drives_.setActive(active);
      screen_.countUnits();
      screen_.refreshToneLists();
      prompts_.showDriveStatus(*panel->volume, DriveStatusText::Error);
      prompts_.showWriteFailure(flushed);
    }
  }
}

}  // namespace tonarc
