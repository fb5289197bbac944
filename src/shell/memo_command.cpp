// M: the active drive's disk memo, five lines of 12 characters in its MEMO
// box, edited line by line and saved to the disk once asked.

#include <algorithm>

#include "shell/commands.h"
#include "ui/text_entry.h"

namespace tonarc {

namespace {
constexpr uint8_t kMarker = 0x10;
// The status line while a memo is edited. Code page 437 arrows.
constexpr std::string_view kMemoKeys = "Memo: [\x18\x19] line  [Enter] type the line  [Esc] done";
}  // namespace

Reactions editMemo(CommandContext& context) {
  MainScreen& screen = context.screen;
  if (screen.requireSoundDisk() == kCancelled) {
    return StatusLine::fitted(whyNoSoundDisk(context.drives.active()), Colour::Error);
  }
  Ui& ui = context.ui;
  Video& video = ui.video;
  Panel& drive = context.drives.active();
  // Only this drive's box is drawn while it is edited: it holds the lines.
  screen.setMemoEditing(true);
  screen.drawMemoBoxes();
  MemoLines& lines = screen.memoLines();
  screen.lightLamp(Lamp::Memo);

  int markerCol = context.drives.isDrive2(drive) ? 25 : 10;
  int line = 1;
  auto marker = [&](uint8_t ch) { video.putCell(at(16 + line, markerCol), ch, Colour::Bright); };
  ui.showStatus(kMemoKeys);
  marker(kMarker);
  for (bool editing = true; editing;) {
    uint8_t key = ui.readKey();
    if (key == 0) {
      uint8_t scan = ui.readKey();
      int next = scan == scan::kUp ? line - 1 : scan == scan::kDown ? line + 1 : line;
      if (next >= 1 && next <= kMemoLines && next != line) {
        marker(' ');
        line = next;
        marker(kMarker);
      }
    } else if (key == keys::kEnter) {
      auto& text = lines[line - 1];
      uint16_t saved = video.cursor;
      TextEntryResult typed = textEntry(ui, at(16 + line, markerCol + 1), Colour::Bright,
                                        kMemoLineLength, EntryMode::Line);
      if (typed.text.empty()) {
        // The entry blanked the field: the line as it was.
        video.printString(std::string_view(text.data(), kMemoLineLength));
      } else {
        text.fill(' ');
        std::copy_n(typed.text.begin(), std::min<size_t>(typed.text.size(), kMemoLineLength),
                    text.begin());
      }
      video.cursor = saved;
    } else if (key == keys::kEsc) {
      editing = false;
    }
  }

  marker(' ');
  ui.say(Message::SaveChanges, Colour::Plain);
  SectorOutcome saved;
  for (;;) {
    uint8_t key = ui.readKey();
    if (key == keys::kEnter) {
      // A sector that could not be read is never written back.
      if (screen.memoReadOk()) saved = drive.volume->writeMemo(lines);
      break;
    }
    if (key == keys::kEsc) break;
  }
  screen.drawMemoBoxes();
  screen.setMemoEditing(false);
  if (saved.done() || saved.givenUp()) {
    return {Reaction::ToneLamp, StatusLine::message(Message::KeyHint, Colour::Plain)};
  }
  return {Reaction::ToneLamp, StatusLine::writeFailure(saved)};
}

}  // namespace tonarc
