// Enter: the selected tone's parameters and name in a window, stepped with
// the arrow keys or typed, then saved to the disk or read back from it.

#include <algorithm>
#include <cstring>

#include "shell/commands.h"
#include "tones/tone_edit.h"
#include "ui/text_entry.h"
#include "volume/tone_fields.h"

namespace tonarc {

namespace {

constexpr int kFirstRow = 3;
constexpr int kLabelCol = 15;
constexpr int kValueCol = 25;
// The status line while the window is open. Code page 437 arrows.
constexpr std::string_view kEditorKeys =
    "Tone: [\x18\x19] field  [\x1b\x1a] step value  [Enter] type value or name  [Esc] done";

void drawValues(Video& video, const ToneRecord& block) {
  uint16_t saved = video.cursor;
  for (int i = 0; i < kToneFieldCount; ++i) {
    video.print(at(kFirstRow + i, kValueCol), formatField(block, kToneFields[i]), Colour::Field);
  }
  video.cursor = saved;
}

// fieldPosition counts columns from 1.
void paintRow(Video& video, int index, Colour colour) {
  video.fillAttributes(at(kFirstRow + index, kValueCol + 1), kFieldCells, colour);
}

// Enter and Esc answer "Want you save changes?"; an extended key is ignored whole.
bool askSave(Ui& ui) {
  ui.say(Message::SaveChanges);
  for (;;) {
    uint8_t key = ui.readKey();
    if (key == 0) {
      ui.readKey();
      continue;
    }
    if (key == keys::kEnter || key == keys::kEsc) return key == keys::kEnter;
  }
}

}  // namespace

Reactions editTone(CommandContext& context) {
  if (context.screen.requireSoundDisk() == kCancelled) return {};
  Panel& drive = context.drives.active();
  Volume& volume = *drive.volume;
  // The editor works on a copy of the block: a discarded edit never stands
  // in the buffers, where the next command could write it.
  ToneEdit edit = beginToneEdit(volume, drive.selectedTone);
  if (!edit.ready()) return {};
  ToneRecord& block = edit.record;

  Ui& ui = context.ui;
  Video& video = ui.video;
  context.screen.markSelection(Colour::Selection);
  video.openWindow(at(kFirstRow - 1, kLabelCol - 2), 20, 13, Colour::Window);
  for (int i = 0; i < kToneFieldCount; ++i) {
    video.print(at(kFirstRow + i, kLabelCol), kToneFields[i].label, Colour::Quiet);
  }
  ui.showStatus(kEditorKeys);
  int current = 0;
  auto redraw = [&] {
    drawValues(video, block);
    paintRow(video, current, Colour::FieldHighlight);
  };
  redraw();

  for (bool editing = true; editing;) {
    uint8_t key = ui.readKey();
    const ToneField& field = kToneFields[current];
    if (key == 0) {
      uint8_t scanCode = ui.readKey();
      int next = current;
      if (scanCode == scan::kUp && current > 0) next = current - 1;
      if (scanCode == scan::kDown && current < kToneFieldCount - 1) next = current + 1;
      if (next != current) {
        paintRow(video, current, Colour::Field);
        current = next;
        paintRow(video, current, Colour::FieldHighlight);
      }
      int direction = scanCode == scan::kRight ? 1 : scanCode == scan::kLeft ? -1 : 0;
      if (direction != 0 && stepField(block, field, direction)) redraw();
    } else if (key == keys::kEnter && field.entry != FieldEntry::None) {
      uint16_t saved = video.cursor;
      const uint16_t position = at(kFirstRow + current, kValueCol);
      if (field.entry == FieldEntry::Name) {
        enterName(
            block,
            textEntry(ui, position, Colour::FieldHighlight, field.digits, EntryMode::Line).text);
      } else {
        TextEntryResult typed =
            textEntry(ui, position, Colour::FieldHighlight, field.digits, EntryMode::Number);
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
  if (std::ranges::equal(endian::bytesOf(block), endian::bytesOf(volume.tone(edit.slot)))) {
    video.closeWindow();
    return StatusLine::message(Message::KeyHint);
  }

  const bool save = askSave(ui);
  video.closeWindow();
  // Either way the buffers then hold what the disk holds.
  SaveReport report = save ? saveToneEdit(volume, edit) : discardToneEdit(volume, edit);
  const Reaction lists = save ? Reaction::ToneLists | Reaction::Bar : Reaction::None;
  // Only a write that did not get through, and that the user did not give up
  // at its question, shows as an error.
  if (report.status != SaveReport::Status::WriteFailed || report.outcome.givenUp()) {
    return {lists, StatusLine::message(Message::KeyHint)};
  }
  return {lists, StatusLine::writeFailure(report.outcome)};
}

}  // namespace tonarc
