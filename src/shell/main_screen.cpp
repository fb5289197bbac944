// The main screen: the template, the lamps, the drive panels' titles, the
// selection bar and the selected tone's details.

#include "terminal/cp437.h"
#include "shell/app.h"
#include "shell/screen_template.h"
#include "ui/dialogs.h"
#include "wave/tone_block.h"

namespace tonarc {

namespace {
constexpr uint8_t kLampLit = 0xDD;
constexpr uint8_t kLampAttr = 0x06;
constexpr uint8_t kBarAttr = 0x1B;
constexpr uint8_t kNameAttr = 0x09;
}  // namespace

void App::drawMainScreen() {
  Video& video = ui_.video;
  video.attribute = colour::kTitleBar;
  ui_.showMessage(Message::Title, 1);
  video.attribute = colour::kVersion;
  video.cursor = at(24, 30);
  video.printString("V3.5");
  video.attribute = colour::kBright;
  ui_.showMessage(Message::KeyHint);
  video.attribute = colour::kPlain;
  for (int row = 0; row <= 22; ++row) {
    video.cursor = at(row, 0);
    video.printString(screenTemplateRow(row));
  }
  video.putCell(at(2, 2), kLampLit, kLampAttr);
  video.putCell(at(2, 4), 'T', 0x0F);
  video.putCell(at(5, 4), 'S', 0x0F);
  video.putCell(at(8, 4), 'M', 0x0F);
  video.putCell(at(11, 4), 'I', 0x0F);
  video.putCell(at(14, 2), kLampLit, 0x82);
}

void App::markDrive1Active() {
  ui_.video.fillAttributes(at(0, 11), 21, kBarAttr);
  ui_.video.fillAttributes(at(2, 41), 10, kBarAttr);
  drives_.setActive(drives_.drive1());
}

uint16_t App::requireSoundDisk() {
  Panel& drive = drives_.active();
  if (!drive.holdsSoundDisk()) return kCancelled;
  return static_cast<uint16_t>(drive.sourceKind());
}

void App::drawSelectionNumber() {
  Video& video = ui_.video;
  Panel& drive = drives_.active();
  uint16_t saved = video.cursor;
  video.attribute = colour::kBright;
  video.cursor = at(0, drives_.isDrive2(drive) ? 69 : 49);
  // This one check admits S-330 disks, whose slot number alone is shown.
  if (drive.showsSlots()) {
    int n = viewMode_ == ViewMode::ToneView ? drive.selectedTone : drive.selectedPatch;
    video.printNumber(static_cast<uint32_t>(n + 1), 2);
  } else {
    video.printString("  ");
  }
  video.cursor = saved;
}

void App::markSelection(uint8_t attr) {
  Panel& drive = drives_.active();
  int shift = drives_.isDrive2(drive) ? 20 : 0;
  if (viewMode_ == ViewMode::ToneView) {
    int i = drive.selectedTone;
    int col = (i < 16 ? 41 : 50) + shift;
    ui_.video.fillAttributes(at(2 + i % 16, col), 10, attr);
    drawToneDetails();
  } else {
    int j = drive.selectedPatch;
    ui_.video.fillAttributes(at(1 + j, 41 + shift), 14, attr);
    if (attr != kNameAttr) drawPatchSize();
  }
}

void App::drawToneDetails() {
  Video& video = ui_.video;
  Panel& drive = drives_.active();
  int shift = drives_.isDrive2(drive) ? 20 : 0;
  uint16_t saved = video.cursor;
  video.attribute = colour::kBright;
  auto put = [&](int row, int col, std::string_view text) {
    video.cursor = at(row, col + shift);
    video.printString(text);
  };
  auto number = [&](int row, int col, uint32_t value) {
    video.cursor = at(row, col + shift);
    video.printNumber(value, 2);
  };
  const uint8_t* block = drive.holdsSoundDisk() ? drive.selectedBlock() : nullptr;
  if (block == nullptr || isFreeSlot(toneRecordAt(block))) {
    put(19, 56, "  ");
    put(20, 45, "      ");
    put(20, 56, "  ");
    put(21, 45, "  ");
    put(21, 56, "  ");
  } else {
    if (block[tone::kSubtone] == 0) {
      put(19, 56, "**");
    } else {
      number(19, 56, block[tone::kMainTone] + 1u);
    }
    put(20, 45, block[tone::kRateCode] == 0 ? "30KHz" : "15KHz");
    number(20, 56, block[tone::kUnitCount]);
    put(21, 45, block[tone::kBank] == 0 ? "A" : "B");
    number(21, 56, block[tone::kFirstUnit]);
  }
  video.cursor = saved;
}

void App::moveSelection(bool canMove, int delta) {
  Panel& drive = drives_.active();
  if (drive.sourceKind() == SourceKind::NoSource) return;
  if (canMove) drive.selectedTone += delta;
  drawSelectionNumber();
}

void App::selectionUp() { moveSelection(drives_.active().selectedTone > 0, -1); }
void App::selectionDown() { moveSelection(drives_.active().selectedTone < 31, 1); }
void App::selectionLeft() { moveSelection(drives_.active().selectedTone >= 16, -16); }
void App::selectionRight() { moveSelection(drives_.active().selectedTone <= 15, 16); }

void App::switchDrive() {
  markSelection(kNameAttr);
  Panel& old = drives_.active();
  Panel& next = drives_.other(old);
  drives_.setActive(next);
  ui_.video.fillAttributes(at(drives_.isDrive2(old) ? 7 : 0, 11), 21, 0x07);
  ui_.video.fillAttributes(at(drives_.isDrive2(next) ? 7 : 0, 11), 21, kBarAttr);
  markSelection(kBarAttr);
}

void App::showAboutPage() {
  Video& video = ui_.video;
  video.cursor = at(2, 4);
  video.attribute = colour::kWindow;
  video.openWindow(69, 19);
  video.cursor = at(3, 20);
  video.printString(cp437FromUtf8("░▒▓ Tonarchivator for Roland W30 ▓▒░"));
  static constexpr std::string_view kHelp[] = {
      "Global Options: [T] - Tone Editor                [S] - Sound Editor",
      "                [D] - choose source              [F] - format W30",
      "              [TAB] - switch between drives      [A] - This page",
      "                [I] - Read or write diskimage    [M] - edit memo",
      "              [Ins] - Insert waves to Roland   [Del] - delete tone",
  };
  for (int k = 0; k < 5; ++k) {
    video.cursor = at(5 + k, 6);
    video.printString(kHelp[k]);
  }
  ui_.readKey();
  video.closeWindow();
}

}  // namespace tonarc
