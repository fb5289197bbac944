// The S command: both lists show their disks' 16 patches instead of the 32
// tones, with the selected patch's sample size below. The view only reads.

#include <algorithm>
#include <bitset>

#include "shell/app.h"
#include "shell/screen_template.h"
#include "ui/dialogs.h"
#include "wave/tone_block.h"

namespace tonarc {

namespace {

constexpr uint8_t kLampLit = 0xDD;
constexpr uint8_t kLampOut = 0xB3;
constexpr int kPatchNameChars = 12;
constexpr int kToneRefFirst = 17;  // the bytes of a patch record that name tones
constexpr int kToneRefLast = 234;
constexpr uint32_t kBytesPerUnit = 24576;

// The units of sample memory the tones a patch names take: each main tone
// once, however often it is named; subtones and free slots take none.
uint32_t patchUnits(const uint8_t* patch, const uint8_t* directory) {
  std::bitset<kToneSlots> named;
  for (int i = kToneRefFirst; i <= kToneRefLast; ++i) {
    if (patch[i] < kToneSlots) named.set(patch[i]);
  }
  uint32_t units = 0;
  for (int t = 0; t < kToneSlots; ++t) {
    if (!named[t]) continue;
    const uint8_t* entry = directory + t * kDirectoryEntryBytes;
    if (entry[tone::kBank] == tone::kFreeBank || entry[tone::kSubtone] == 1) continue;
    units += entry[tone::kUnitCount];
  }
  return units;
}

}  // namespace

void App::showViewFrame(ViewMode mode) {
  bool patches = mode == ViewMode::PatchView;
  Video& video = ui_.video;
  video.putCell(at(2, 2), patches ? kLampOut : kLampLit, patches ? 0x07 : 0x06);
  video.putCell(at(5, 2), patches ? kLampLit : kLampOut, patches ? 0x06 : 0x07);
  markSelection(0x09);
  viewMode_ = mode;
  // The patch view's rows 15-22 stand eight rows further down the template.
  video.attribute = 0x07;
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
  markSelection(0x1B);

  for (;;) {
    uint8_t key = ui_.readKey();
    if (key == keys::kTab) {
      switchDrive();
    } else if (key == 'a' || key == 'A') {
      showAboutPage();
      // Tone commands must not run while the lists show patches.
      leavePatchView();
      return;
    } else if (key == 't' || key == 'T') {
      leavePatchView();
      return;
    } else if (key == keys::kEsc) {
      if (runChoiceDialog(ui_, Choice::ContinueOrQuit) == 2) {
        requestQuit();
        return;
      }
    } else if (key == 0) {
      uint8_t scanCode = ui_.readKey();
      Panel& drive = drives_.active();
      if (!drive.holdsSoundDisk()) continue;
      markSelection(0x09);
      if (scanCode == scan::kUp && drive.selectedPatch > 0) --drive.selectedPatch;
      if (scanCode == scan::kDown && drive.selectedPatch < kPatchCount - 1) ++drive.selectedPatch;
      drawSelectionNumber();
      markSelection(0x1B);
    }
  }
}

void App::leavePatchView() {
  showViewFrame(ViewMode::ToneView);
  // The tone areas were never lent to the patches, so they stand as they were.
  refreshToneLists();
  drawSelectionNumbers();
  markSelection(0x1B);
  drawMemoBoxes();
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
    video.attribute = 0x09;
    video.cursor = at(1, col);
    if (!drive->holdsSoundDisk()) {
      video.blankBox(17, kPatchCount);
      continue;
    }
    for (int p = 0; p < kPatchCount; ++p) {
      const uint8_t* name = drive->volume->patchBuffer.data() + p * kPatchBytes;
      std::string line(17, ' ');
      for (int i = 0; i < kPatchNameChars; ++i) {
        if (name[i] >= 0x20 && name[i] < 0x80) line[i] = static_cast<char>(name[i]);
      }
      video.cursor = at(1 + p, col);
      video.printString(line);
    }
  }
  video.cursor = saved;
}

void App::drawPatchSize() {
  Panel& drive = drives_.active();
  // A drive without a usable disk has no patches to size.
  uint32_t units =
      drive.holdsSoundDisk()
          ? patchUnits(drive.volume->patchBuffer.data() + drive.selectedPatch * kPatchBytes,
                       drive.volume->directoryBuffer.data())
          : 0;
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  video.attribute = 0x0F;
  video.cursor = at(15, 23);
  video.printNumber(units * kBytesPerUnit, 6);
  uint32_t tenths = units * 4;
  video.cursor = at(15, 33);
  video.printNumber(tenths / 10, 2);
  video.cursor = at(15, 36);
  video.printNumber(tenths % 10, 1);
  video.cursor = saved;
}

}  // namespace tonarc
