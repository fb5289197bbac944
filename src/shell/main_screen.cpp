#include "shell/main_screen.h"

#include <algorithm>
#include <string>

#include "instrument/key_modes.h"
#include "instrument/zones.h"
#include "terminal/cp437.h"
#include "shell/screen_template.h"
#include "tones/patches.h"
#include "volume/open_volume.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc {

namespace {

constexpr uint8_t kLampOn = 0xDD;
constexpr uint8_t kLampOff = 0xB3;
constexpr int kFieldWidth = 15;

// A name as the Source field shows it: 15 cells, shortened with a mark.
std::string fieldText(std::string_view text) {
  std::string out = fitToCells(text, kFieldWidth);
  out.resize(kFieldWidth, ' ');
  return out;
}

int panelTop(const Panels& drives, const Panel& drive) { return drives.isDrive2(drive) ? 8 : 1; }

// The keyboard of the picture: C2 to C7, rows 19-22, two columns a white
// key and one more between E and F and between B and C.
constexpr int kPictureLowKey = 36;
constexpr int kPictureHighKey = 96;
int keyColumn(int key) {
  static constexpr int kInOctave[12] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
  const int fromLow = key - kPictureLowKey;
  return 7 + 14 * (fromLow / 12) + kInOctave[fromLow % 12];
}

// The mark of the n-th tone a patch plays, in the order the keys first name
// them: A-Z, then a-z.
char toneMark(size_t n) {
  return n < 26 ? static_cast<char>('A' + n) : static_cast<char>('a' + (n - 26) % 26);
}

// "Key mode: V-Sw 64" for row 17 of the picture.
std::string keyModeText(const PatchRecord& patch) {
  std::optional<PatchKeyMode> mode = keyModeOf(patch.keyMode);
  if (!mode) return "Key mode: " + std::to_string(patch.keyMode) + "?";
  std::string text = "Key mode: " + std::string(keyModeName(*mode));
  if (*mode == PatchKeyMode::VSwitch) text += " " + std::to_string(patch.velocitySwitchThreshold);
  return text;
}

}  // namespace

void MainScreen::drawMainScreen() {
  Video& video = ui_.video;
  ui_.say(Message::Title, Colour::TitleBar, 1);
  video.print(at(24, 30), "V3.5", Colour::Version);
  ui_.say(Message::KeyHint);
  for (int row = 0; row <= 22; ++row) {
    video.print(at(row, 0), screenTemplateRow(row), Colour::Plain);
  }
  video.putCell(at(2, 2), kLampOn, Colour::LampLit);
  video.putCell(at(2, 4), 'T', Colour::Bright);
  video.putCell(at(5, 4), 'S', Colour::Bright);
  video.putCell(at(8, 4), 'M', Colour::Bright);
  video.putCell(at(11, 4), 'I', Colour::Bright);
  video.putCell(at(14, 2), kLampOn, Colour::TempoLamp);
}

void MainScreen::lightLamp(Lamp lamp) {
  for (Lamp each : {Lamp::Tone, Lamp::Sound, Lamp::Memo, Lamp::DiskImage}) {
    const bool lit = each == lamp;
    ui_.video.putCell(at(static_cast<int>(each), 2), lit ? kLampOn : kLampOff,
                      lit ? Colour::LampLit : Colour::LampOut);
  }
}

void MainScreen::markDrive1Active() {
  ui_.video.fillAttributes(at(0, 11), 21, Colour::Selection);
  ui_.video.fillAttributes(at(2, 41), 10, Colour::Selection);
  drives_.setActive(drives_.drive1());
}

uint16_t MainScreen::requireSoundDisk() {
  Panel& drive = drives_.active();
  if (!drive.holdsSoundDisk()) return kCancelled;
  return static_cast<uint16_t>(drive.sourceKind());
}

void MainScreen::drawSelectionNumber() {
  Video& video = ui_.video;
  Panel& drive = drives_.active();
  uint16_t saved = video.cursor;
  const uint16_t field = at(0, drives_.isDrive2(drive) ? 69 : 49);
  // This one check admits S-330 disks, whose slot number alone is shown.
  if (drive.showsSlots()) {
    int n = viewMode_ == ViewMode::ToneView ? drive.selectedTone : drive.selectedPatch;
    video.printNumber(field, static_cast<uint32_t>(n + 1), 2, Colour::Bright);
  } else {
    video.print(field, "  ", Colour::Bright);
  }
  video.cursor = saved;
}

void MainScreen::drawSelectionNumbers() {
  Panel& active = drives_.active();
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    drives_.setActive(*drive);
    drawSelectionNumber();
  }
  drives_.setActive(active);
}

void MainScreen::markSelection(Colour colour) {
  Panel& drive = drives_.active();
  int shift = drives_.isDrive2(drive) ? 20 : 0;
  if (viewMode_ == ViewMode::ToneView) {
    int i = drive.selectedTone;
    int col = (i < 16 ? 41 : 50) + shift;
    ui_.video.fillAttributes(at(2 + i % 16, col), 10, colour);
    drawToneDetails();
  } else {
    int j = drive.selectedPatch;
    ui_.video.fillAttributes(at(1 + j, 41 + shift), 14, colour);
    if (colour != Colour::Name) drawPatchSize();
  }
}

void MainScreen::drawToneDetails() {
  Video& video = ui_.video;
  Panel& drive = drives_.active();
  int shift = drives_.isDrive2(drive) ? 20 : 0;
  uint16_t saved = video.cursor;
  auto put = [&](int row, int col, std::string_view text) {
    video.print(at(row, col + shift), text, Colour::Bright);
  };
  auto number = [&](int row, int col, uint32_t value) {
    video.printNumber(at(row, col + shift), value, 2, Colour::Bright);
  };
  const ToneRecord* tone = drive.holdsSoundDisk() ? &drive.selectedRecord() : nullptr;
  if (tone == nullptr || isFreeSlot(*tone)) {
    put(19, 56, "  ");
    put(20, 45, "      ");
    put(20, 56, "  ");
    put(21, 45, "  ");
    put(21, 56, "  ");
  } else {
    const ToneDirectoryEntry& entry = tone->entry;
    if (entry.subtone == 0) {
      put(19, 56, "**");
    } else {
      number(19, 56, entry.mainTone + 1u);
    }
    put(20, 45, entry.rateCode == 0 ? "30KHz" : "15KHz");
    number(20, 56, entry.unitCount);
    put(21, 45, entry.bank == 0 ? "A" : "B");
    number(21, 56, entry.firstUnit);
  }
  video.cursor = saved;
}

void MainScreen::drawPatchSize() {
  Panel& drive = drives_.active();
  // A drive without a usable disk has no patches to size.
  PatchSummary patch;
  if (drive.holdsSoundDisk()) patch = summarizePatch(*drive.volume, drive.selectedPatch);
  const uint32_t units = patch.units;
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  video.printNumber(at(15, 23), patch.bytes(), 6, Colour::Bright);
  uint32_t tenths = units * 4;
  video.printNumber(at(15, 33), tenths / 10, 2, Colour::Bright);
  video.printNumber(at(15, 36), tenths % 10, 1, Colour::Bright);
  video.cursor = saved;
  drawPatchZones();
}

void MainScreen::drawPatchZones() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  const uint16_t saved = video.cursor;
  // The picture as the template has it, then the patch's marks over it.
  for (int row : {17, 18, 20, 21}) {
    video.print(at(row, 0), screenTemplateRow(row + 8), Colour::Plain);
  }
  if (!drive.holdsSoundDisk()) {
    video.cursor = saved;
    return;
  }
  const PatchRecord& patch = drive.volume->patchArea[static_cast<size_t>(drive.selectedPatch)];
  video.print(at(17, 20), keyModeText(patch), Colour::Bright);

  const PatchZones zones = zonesOf(patch);
  std::vector<int> marked;  // the tones in the order of their marks
  auto markOf = [&](int tone) {
    auto found = std::find(marked.begin(), marked.end(), tone);
    if (found == marked.end()) {
      marked.push_back(tone);
      return toneMark(marked.size() - 1);
    }
    return toneMark(static_cast<size_t>(found - marked.begin()));
  };
  for (int layer = 0; layer < 2; ++layer) {
    // Each tone of the layer once, as "A1 B12 ...", within the cells
    // after T1: or T2:.
    constexpr size_t kLegendCells = 15;
    std::vector<int> tones;
    for (const Zone& zone : zones.zones) {
      // A key that names a free slot plays nothing (a blank disk's patches).
      if (zone.layer != layer ||
          isFreeSlot(drive.volume->toneDirectory[static_cast<size_t>(zone.tone)])) {
        continue;
      }
      const char mark = markOf(zone.tone);
      if (std::find(tones.begin(), tones.end(), zone.tone) == tones.end())
        tones.push_back(zone.tone);
      for (int key = std::max(zone.low, kPictureLowKey);
           key <= std::min(zone.high, kPictureHighKey); ++key) {
        video.print(at(20 + layer, keyColumn(key)), std::string(1, mark),
                    layer == 0 ? Colour::Bright : Colour::Name);
      }
    }
    std::string legend;
    for (size_t n = 0; n < tones.size(); ++n) {
      std::string entry = std::string(1, markOf(tones[n])) + std::to_string(tones[n] + 1);
      const std::string more = "+" + std::to_string(tones.size() - n);
      const bool last = n + 1 == tones.size();
      if (legend.size() + entry.size() + (last ? 0 : 1 + more.size()) > kLegendCells) {
        legend += more;
        break;
      }
      legend += entry + (last ? "" : " ");
    }
    video.print(at(18, layer == 0 ? 43 : 63), legend, Colour::Bright);
  }
  video.cursor = saved;
}

void MainScreen::showViewFrame(ViewMode mode) {
  bool patches = mode == ViewMode::PatchView;
  Video& video = ui_.video;
  lightLamp(patches ? Lamp::Sound : Lamp::Tone);
  markSelection(Colour::Name);
  viewMode_ = mode;
  // The patch view's rows 15-22 stand eight rows further down the template.
  for (int row = 15; row <= 22; ++row) {
    video.print(at(row, 0), screenTemplateRow(patches ? row + 8 : row), Colour::Plain);
  }
  for (int col : {43, 63}) video.print(at(0, col), patches ? "Patch" : "Tone ", Colour::Plain);
}

void MainScreen::drawPatchLists() {
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  drawSelectionNumbers();
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    int col = drives_.isDrive2(*drive) ? 61 : 41;
    if (!drive->holdsSoundDisk()) {
      video.blankBox(at(1, col), 17, kPatchCount, Colour::Name);
      continue;
    }
    for (int p = 0; p < kPatchCount; ++p) {
      std::string line = summarizePatch(*drive->volume, p).name;
      line.resize(17, ' ');
      video.print(at(1 + p, col), line, Colour::Name);
    }
  }
  video.cursor = saved;
}

void MainScreen::switchDrive() {
  markSelection(Colour::Name);
  Panel& old = drives_.active();
  Panel& next = drives_.other(old);
  drives_.setActive(next);
  ui_.video.fillAttributes(at(drives_.isDrive2(old) ? 7 : 0, 11), 21, Colour::Plain);
  ui_.video.fillAttributes(at(drives_.isDrive2(next) ? 7 : 0, 11), 21, Colour::Selection);
  markSelection(Colour::Selection);
}

bool MainScreen::identifyDisk() {
  Panel& drive = drives_.active();
  drive.volume->identify();
  if (!drive.volume->identified()) {
    drive.volume.reset();
    return false;
  }
  showPanelFields();
  return true;
}

void MainScreen::showPanelFields() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  int top = panelTop(drives_, drive);
  uint16_t saved = video.cursor;
  // Another device names itself in the header as the family does; a file
  // that is no disk at all holds bytes that are no name there.
  const auto& name = drive.volume->identity().modelName;
  const bool noName = std::any_of(name.begin(), name.begin() + 5, [](char c) {
    return c != '\0' &&
           (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E);
  });
  if (!isFamilyHeader(drive.volume->header) && noName) {
    // Decoded, its header would be nothing but noise: the panel says so instead.
    video.print(at(top, 24), fieldText("not a W-30 disk"), Colour::Name);
    video.repeatChar(at(top + 1, 24), ' ', kFieldWidth, Colour::Name);
  } else {
    // All five cells, so that a name with a NUL (a header never written)
    // covers the name shown before it.
    std::string model(drive.volume->identity().modelName.data(), 5);
    std::replace(model.begin(), model.end(), '\0', ' ');
    video.repeatChar(at(top, 24), ' ', kFieldWidth, Colour::Plain);
    video.print(at(top, 24), model, Colour::Name);
    // Padded, so that a shorter text covers a longer one shown before.
    video.print(at(top + 1, 24), fieldText(diskTypeText(drive.volume->diskType())), Colour::Name);
  }
  video.repeatChar(at(top + 2, 24), ' ', kFieldWidth, Colour::Name);
  if (drive.sourceKind() == SourceKind::Floppy) {
    video.print(at(top + 2, 24), "Diskette       ", Colour::Name);
  } else if (drive.sourceKind() == SourceKind::Image) {
    video.print(at(top + 2, 24), fieldText(cp437FromUtf8(drive.imageName)), Colour::Name);
  }
  video.cursor = saved;
}

void MainScreen::clearPanel() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  int top = panelTop(drives_, drive);
  uint16_t saved = video.cursor;
  for (int r = 0; r < 3; ++r) video.repeatChar(at(top + r, 24), ' ', kFieldWidth, Colour::Plain);
  showFreeMemory();
  video.blankBox(at(1, drives_.isDrive2(drive) ? 61 : 41), 17, 17, Colour::Plain);
  video.blankBox(at(17, drives_.isDrive2(drive) ? 26 : 11), 12, 5, Colour::Plain);
  drawSelectionNumber();
  video.cursor = saved;
}

void MainScreen::readSourceAgain() {
  Panel& drive = drives_.active();
  if (!drive.volume || !identifyDisk()) {
    // As after a failed choice of its source: no source, a blank panel.
    drive.volume.reset();
    drive.imageName.clear();
    clearPanel();
  } else if (drive.showsSlots()) {
    // The tone areas of a W-30, S-550 or S-330 disk, as choosing it reads them.
    drive.volume->readToneAreas();
  }
  countUnits();
  showFreeMemory();
}

// A panel that shows the floppy would otherwise keep the catalogue of the
// disk that was there, and its next tone or memo command would write that
// over the disk just copied.
bool MainScreen::readFloppyPanelsAgain() {
  bool shown = false;
  Panel& active = drives_.active();
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    if (drive->sourceKind() != SourceKind::Floppy) continue;
    drives_.setActive(*drive);
    readSourceAgain();
    // Its selected tone's details too, when the panel is not the active one.
    drawToneDetails();
    shown = true;
  }
  drives_.setActive(active);
  return shown;
}

void MainScreen::countUnits() {
  Panel& drive = drives_.active();
  memoryCount_ = drive.volume ? drive.volume->memoryCount() : MemoryCount{};
}

void MainScreen::showFreeMemory() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  int row = drives_.isDrive2(drive) ? 11 : 4;
  uint16_t saved = video.cursor;
  if (!drive.holdsSoundDisk()) {
    // In the colour the last text left: the fields hold nothing to colour.
    for (int r = row; r <= row + 1; ++r) {
      video.cursor = at(r, 24);
      video.repeatChar(' ', 6);
      video.cursor = at(r, 35);
      video.repeatChar(' ', 1);
      video.cursor = at(r, 37);
      video.repeatChar(' ', 1);
    }
  } else {
    for (int bank = 0; bank < 2; ++bank) {
      uint32_t units = bank == 0 ? memoryCount_.freeA : memoryCount_.freeB;
      uint32_t tenths = units * 4;
      video.printNumber(at(row + bank, 24), units * 24576, 6, Colour::Bright);
      video.printNumber(at(row + bank, 35), tenths / 10, 1, Colour::Bright);
      video.printNumber(at(row + bank, 37), tenths % 10, 1, Colour::Bright);
    }
  }
  // Text drawn in the current colour after the figures is Plain.
  video.setColour(Colour::Plain);
  video.cursor = saved;
}

void MainScreen::refreshToneLists() {
  Video& video = ui_.video;
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    int col = drives_.isDrive2(*drive) ? 61 : 41;
    uint16_t saved = video.cursor;
    // In the colour the last text left, as the lists have always been blanked.
    video.cursor = at(1, col);
    video.blankBox(17, 17);
    video.cursor = saved;
    if (!drive->holdsSoundDisk()) continue;
    Volume& volume = *drive->volume;
    SectorOutcome outcome = volume.readToneDirectory();
    if (outcome == SectorOutcome::BadSectorIgnored || outcome == SectorOutcome::Failed) {
      // From now on the drive's tones, memory and memo stay hidden and the
      // tone commands refuse it, until its disk is chosen again.
      volume.markUnreadable();
      continue;
    }
    for (int slot = 0; slot < kToneSlots; ++slot) {
      const ToneDirectoryEntry& entry = volume.toneDirectory[static_cast<size_t>(slot)];
      std::string name;
      if (isFreeSlot(entry)) {
        name.assign(8, ' ');
      } else {
        for (size_t i = 0; i < entry.name.size() && entry.name[i] != 0; ++i) name += entry.name[i];
      }
      video.print(at(2 + slot % 16, col + (slot < 16 ? 0 : 9)), name, Colour::Name);
    }
    video.cursor = saved;
  }
}

void MainScreen::drawMemoBoxes() {
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  Panel& active = drives_.active();
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    if (memoEditing_ && drive != &active) continue;
    int col = drives_.isDrive2(*drive) ? 26 : 11;
    if (!drive->holdsSoundDisk()) {
      // In the colour the last text left.
      video.cursor = at(17, col);
      video.blankBox(12, 5);
      continue;
    }
    // A sector that could not be read shows blank, and the editor will not
    // write it back.
    memoReadOk_ = drive->volume->readMemo().done();
    memoLines_ = drive->volume->memoLines();
    for (int line = 0; line < kMemoLines; ++line) {
      video.print(at(17 + line, col), std::string_view(memoLines_[line].data(), kMemoLineLength),
                  Colour::Bright);
    }
  }
  video.cursor = saved;
}

}  // namespace tonarc
