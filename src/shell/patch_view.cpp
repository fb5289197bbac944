// The S command: both lists show their disks' 16 patches instead of the 32
// tones, with the selected patch's sample size below. The view only reads;
// T and Esc go back to the tones.

#include "shell/app.h"
#include "shell/screen_template.h"
#include "tones/patches.h"

namespace tonarc {

namespace {

constexpr uint8_t kLampLit = 0xDD;
constexpr uint8_t kLampOut = 0xB3;
// The status line while the view is up: the tone commands of message 1 do
// not work here. Code page 437 arrows.
constexpr std::string_view kPatchKeys =
    "Patches: [\x18\x19] patch  [Tab] other drive  [A]bout  [T] or [Esc] back to tones";

}  // namespace

void App::showViewFrame(ViewMode mode) {
  bool patches = mode == ViewMode::PatchView;
  Video& video = ui_.video;
  video.putCell(at(2, 2), patches ? kLampOut : kLampLit, patches ? 0x07 : 0x06);
  video.putCell(at(5, 2), patches ? kLampLit : kLampOut, patches ? 0x06 : 0x07);
  markSelection(colour::kName);
  viewMode_ = mode;
  // The patch view's rows 15-22 stand eight rows further down the template.
  video.attribute = colour::kPlain;
  for (int row = 15; row <= 22; ++row) {
    video.cursor = at(row, 0);
    video.printString(screenTemplateRow(patches ? row + 8 : row));
  }
  for (int col : {43, 63}) {
    video.cursor = at(0, col);
    video.printString(patches ? "Patch" : "Tone ");
  }
}

void App::showPatchView() {
  if (requireSoundDisk() == kCancelled) return;
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    // Patches that could not be read show blank, not another disk's.
    if (drive->holdsSoundDisk()) drive->volume->readPatches();
  }
  showViewFrame(ViewMode::PatchView);
  drawPatchLists();
  markSelection(colour::kSelection);
  showStatus(kPatchKeys);

  for (;;) {
    uint8_t key = ui_.readKey();
    if (key == keys::kTab) {
      switchDrive();
    } else if (key == 'a' || key == 'A') {
      showAboutPage();
      // Tone commands must not run while the lists show patches.
      leavePatchView();
      return;
    } else if (key == 't' || key == 'T' || key == keys::kEsc) {
      leavePatchView();
      return;
    } else if (key == 0) {
      uint8_t scanCode = ui_.readKey();
      Panel& drive = drives_.active();
      if (!drive.holdsSoundDisk()) continue;
      markSelection(colour::kName);
      if (scanCode == scan::kUp && drive.selectedPatch > 0) --drive.selectedPatch;
      if (scanCode == scan::kDown && drive.selectedPatch < kPatchCount - 1) ++drive.selectedPatch;
      drawSelectionNumber();
      markSelection(colour::kSelection);
    }
  }
}

void App::leavePatchView() {
  showViewFrame(ViewMode::ToneView);
  // The tone areas were never lent to the patches, so they stand as they were.
  refreshToneLists();
  drawSelectionNumbers();
  markSelection(colour::kSelection);
  drawMemoBoxes();
  ui_.say(Message::KeyHint);
  ui_.video.attribute = colour::kPlain;
}

void App::drawSelectionNumbers() {
  Panel& active = drives_.active();
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    drives_.setActive(*drive);
    drawSelectionNumber();
  }
  drives_.setActive(active);
}

void App::drawPatchLists() {
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  drawSelectionNumbers();
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    int col = drives_.isDrive2(*drive) ? 61 : 41;
    video.attribute = colour::kName;
    video.cursor = at(1, col);
    if (!drive->holdsSoundDisk()) {
      video.blankBox(17, kPatchCount);
      continue;
    }
    for (int p = 0; p < kPatchCount; ++p) {
      std::string line = summarizePatch(*drive->volume, p).name;
      line.resize(17, ' ');
      video.cursor = at(1 + p, col);
      video.printString(line);
    }
  }
  video.cursor = saved;
}

void App::drawPatchSize() {
  Panel& drive = drives_.active();
  // A drive without a usable disk has no patches to size.
  PatchSummary patch;
  if (drive.holdsSoundDisk()) patch = summarizePatch(*drive.volume, drive.selectedPatch);
  const uint32_t units = patch.units;
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  video.attribute = colour::kBright;
  video.cursor = at(15, 23);
  video.printNumber(patch.bytes(), 6);
  uint32_t tenths = units * 4;
  video.cursor = at(15, 33);
  video.printNumber(tenths / 10, 2);
  video.cursor = at(15, 36);
  video.printNumber(tenths % 10, 1);
  video.cursor = saved;
}

}  // namespace tonarc
