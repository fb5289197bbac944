// The disk memo: five lines of 12 characters per drive, shown in the MEMO box
// and edited line by line with M.

#include <algorithm>

#include "shell/app.h"
#include "ui/text_entry.h"

namespace tonarc {

namespace {
constexpr uint8_t kMarker = 0x10;
// The status line while a memo is edited. Code page 437 arrows.
constexpr std::string_view kMemoKeys = "Memo: [\x18\x19] line  [Enter] type the line  [Esc] done";
}  // namespace

void App::drawMemoBoxes() {
  Video& video = ui_.video;
  uint16_t saved = video.cursor;
  Panel& active = drives_.active();
  for (Panel* drive : {&drives_.drive1(), &drives_.drive2()}) {
    if (memoEditActive_ && drive != &active) continue;
    int col = drives_.isDrive2(*drive) ? 26 : 11;
    video.cursor = at(17, col);
    if (!drive->holdsSoundDisk()) {
      video.blankBox(12, 5);
      continue;
    }
    video.attribute = colour::kBright;
    // A sector that could not be read shows blank, and the editor will not
    // write it back.
    memoReadOk_ = drive->volume->readMemo().done();
    memoLines_ = drive->volume->memoLines();
    for (int line = 0; line < kMemoLines; ++line) {
      video.cursor = at(17 + line, col);
      video.printString(std::string_view(memoLines_[line].data(), kMemoLineLength));
    }
  }
  video.cursor = saved;
}

SectorOutcome App::writeMemo(const MemoLines& lines) {
  return drives_.active().volume->writeMemo(lines);
}

void App::editMemo() {
  if (requireSoundDisk() == kCancelled) return;
  Video& video = ui_.video;
  Panel& drive = drives_.active();
  memoEditActive_ = true;
  drawMemoBoxes();
  video.putCell(at(2, 2), 0xB3, 0x07);
  video.putCell(at(8, 2), 0xDD, 0x06);

  int markerCol = drives_.isDrive2(drive) ? 25 : 10;
  int line = 1;
  auto marker = [&](uint8_t ch) { video.putCell(at(16 + line, markerCol), ch, 0x0F); };
  showStatus(kMemoKeys);
  video.attribute = colour::kBright;
  marker(kMarker);
  for (bool editing = true; editing;) {
    uint8_t key = ui_.readKey();
    if (key == 0) {
      uint8_t scan = ui_.readKey();
      int next = scan == scan::kUp ? line - 1 : scan == scan::kDown ? line + 1 : line;
      if (next >= 1 && next <= kMemoLines && next != line) {
        marker(' ');
        line = next;
        marker(kMarker);
      }
    } else if (key == keys::kEnter) {
      auto& text = memoLines_[line - 1];
      uint16_t saved = video.cursor;
      video.attribute = colour::kBright;
      video.cursor = at(16 + line, markerCol + 1);
      TextEntryResult typed = textEntry(ui_, kMemoLineLength, EntryMode::Line);
      if (typed.text.empty()) {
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
  video.attribute = colour::kPlain;
  ui_.showMessage(Message::SaveChanges);
  SectorOutcome saved;
  for (;;) {
    uint8_t key = ui_.readKey();
    if (key == keys::kEnter) {
      if (memoReadOk_) saved = writeMemo(memoLines_);
      break;
    }
    if (key == keys::kEsc) break;
  }
  drawMemoBoxes();
  video.attribute = colour::kPlain;
  if (saved.done() || saved.givenUp()) {
    ui_.showMessage(Message::KeyHint);
  } else {
    showWriteFailure(saved);
  }
  video.putCell(at(8, 2), 0xB3, 0x07);
  video.putCell(at(2, 2), 0xDD, 0x06);
  memoEditActive_ = false;
}

}  // namespace tonarc
