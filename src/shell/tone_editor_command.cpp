// The tone editor (Enter): the selected tone's parameters and name in a
// window, stepped with the arrow keys or typed, then saved to the disk or
// read back from it.

#include <cstring>

#include "shell/app.h"
#include "tones/tone_edit.h"
#include "ui/text_entry.h"
#include "wave/tone_block.h"
#include "wave/tone_fields.h"

namespace tonarc {

namespace {

constexpr int kFirstRow = 3;
constexpr int kLabelCol = 15;
constexpr int kValueCol = 25;
constexpr uint8_t kFrameAttr = 0x1F;
constexpr uint8_t kLabelAttr = colour::kQuiet;
constexpr uint8_t kValueAttr = 0x1B;
constexpr uint8_t kHighlightAttr = 0x31;
constexpr uint8_t kBarAttr = 0x1B;
// The status line while the window is open. Code page 437 arrows.
constexpr std::string_view kEditorKeys =
    "Tone: [\x18\x19] field  [\x1b\x1a] step value  [Enter] type value or name  [Esc] done";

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
  // The editor works on a copy of the block: a discarded edit never stands
  // in the buffers, where the next command could write it.
  ToneEdit edit = beginToneEdit(volume, drive.selectedTone);
  if (!edit.ready()) return;
  uint8_t* block = edit.block.data();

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
  showStatus(kEditorKeys);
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

  // Nothing to save: no question, and the disk is not touched.
  if (std::memcmp(block, volume.toneBlock(edit.slot), kToneBlockBytes) == 0) {
    video.closeWindow();
    ui_.say(Message::KeyHint);
    return;
  }

  video.attribute = colour::kBright;
  ui_.showMessage(Message::SaveChanges);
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
  // Either way the buffers then hold what the disk holds.
  SaveReport report = save ? saveToneEdit(volume, edit) : discardToneEdit(volume, edit);
  if (save) {
    refreshToneLists();
    markSelection(kBarAttr);
  }
  video.attribute = colour::kBright;
  // Only a write that did not get through, and that the user did not give up
  // at its question, shows as an error.
  if (report.status != SaveReport::Status::WriteFailed || report.outcome.givenUp()) {
    ui_.showMessage(Message::KeyHint);
  } else {
    showWriteFailure(report.outcome);
  }
}

}  // namespace tonarc
