// The tone editor (Enter): the selected tone's parameters and name in a
// window, stepped with the arrow keys or typed, then saved to the disk or
// read back from it.

#include "shell/app.h"
#include "ui/text_entry.h"
#include "wave/tone_block.h"
#include "wave/tone_fields.h"

namespace tonarc {

namespace {

constexpr int kFirstRow = 3;
constexpr int kLabelCol = 15;
constexpr int kValueCol = 25;
constexpr uint8_t kFrameAttr = 0x1F;
constexpr uint8_t kLabelAttr = 0x19;
constexpr uint8_t kValueAttr = 0x1B;
constexpr uint8_t kHighlightAttr = 0x31;
constexpr uint8_t kBarAttr = 0x1B;

void drawValues(Video& video, const uint8_t* block) {
  uint16_t saved = video.cursor;
  video.attribute = kValueAttr;
  for (int i = 0; i < kToneFieldCount; ++i) {
    video.cursor = at(kFirstRow + i, kValueCol);
    video.printString(formatField(block, kToneFields[i]));
  }
  video.cursor = saved;
}

// fieldPosition counts columns from 1.
void paintRow(Video& video, int index, uint8_t attr) {
  video.fillAttributes(at(kFirstRow + index, kValueCol + 1), kFieldCells, attr);
}

}  // namespace

void App::editTone() {
  if (requireSoundDisk() == kCancelled) return;
  Panel& drive = drives_.active();
  Volume& volume = *drive.volume;
  uint8_t* block = drive.selectedBlock();
  if (block[tone::kBank] >= tone::kFreeBank) return;

  // What the buffers held when the editor opened: a discard keeps it where
  // the disk cannot be read again, so no discarded edit stays behind for the
  // next command to write.
  const auto toneAreaBefore = volume.toneAreaBuffer;
  const auto directoryBefore = volume.directoryBuffer;

  Video& video = ui_.video;
  markSelection(kBarAttr);
  video.cursor = at(kFirstRow - 1, kLabelCol - 2);
  video.attribute = kFrameAttr;
  video.openWindow(20, 13);
  video.attribute = kLabelAttr;
  for (int i = 0; i < kToneFieldCount; ++i) {
    video.cursor = at(kFirstRow + i, kLabelCol);
    video.printString(kToneFields[i].label);
  }
  int current = 0;
  auto redraw = [&] {
    drawValues(video, block);
    paintRow(video, current, kHighlightAttr);
  };
  redraw();

  for (bool editing = true; editing;) {
    uint8_t key = ui_.readKey();
    const ToneField& field = kToneFields[current];
    if (key == 0) {
      uint8_t scanCode = ui_.readKey();
      int next = current;
      if (scanCode == scan::kUp && current > 0) next = current - 1;
      if (scanCode == scan::kDown && current < kToneFieldCount - 1) next = current + 1;
      if (next != current) {
        paintRow(video, current, kValueAttr);
        current = next;
        paintRow(video, current, kHighlightAttr);
      }
      int direction = scanCode == scan::kRight ? 1 : scanCode == scan::kLeft ? -1 : 0;
      if (direction != 0 && stepField(block, field, direction)) redraw();
    } else if (key == keys::kEnter && field.entry != FieldEntry::None) {
      uint16_t saved = video.cursor;
      video.cursor = at(kFirstRow + current, kValueCol);
      video.attribute = kHighlightAttr;
      if (field.entry == FieldEntry::Name) {
        enterName(block, textEntry(ui_, field.digits, EntryMode::Line).text);
      } else {
        TextEntryResult typed = textEntry(ui_, field.digits, EntryMode::Number);
        if (!typed.cancelled) enterNumber(block, field, typed.value, typed.minus);
      }
      video.cursor = saved;
      // Also after Esc or an empty name: the entry blanked the field.
      redraw();
    } else if (key == keys::kEsc) {
      editing = false;
    }
  }

  video.attribute = 0x0F;
  ui_.showMessage(18);
  bool save = false;
  for (;;) {
    uint8_t key = ui_.readKey();
    if (key == 0) {
      ui_.readKey();  // an extended key is ignored whole
      continue;
    }
    if (key == keys::kEnter || key == keys::kEsc) {
      save = key == keys::kEnter;
      break;
    }
  }

  video.closeWindow();
  SectorOutcome written;
  if (save) {
    syncDirectoryEntry(volume, drive.selectedTone);
    written = volume.writeToneAreas();
  }
  // The buffers then hold what the disk holds. A read that fails leaves
  // zeros; the buffer then keeps what the disk is meant to hold: the areas
  // just written, or those from before the editor opened.
  const auto toneAreaKept = save && written.done() ? volume.toneAreaBuffer : toneAreaBefore;
  const auto directoryKept = save && written.done() ? volume.directoryBuffer : directoryBefore;
  if (!volume.readSectors(8, sectors::kToneParameterArea, volume.toneAreaBuffer).done()) {
    volume.toneAreaBuffer = toneAreaKept;
  }
  if (!volume.readSectors(1, sectors::kToneDirectory, volume.directoryBuffer).done()) {
    volume.directoryBuffer = directoryKept;
  }
  if (save) {
    refreshToneLists();
    markSelection(kBarAttr);
  }
  video.attribute = 0x0F;
  if (written.done() || written.givenUp()) {
    ui_.showMessage(1);
  } else {
    showWriteFailure(written);
  }
}

}  // namespace tonarc
