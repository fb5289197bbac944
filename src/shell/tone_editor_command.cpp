// Enter: the selected tone's parameters and name in a window, stepped with
// the arrow keys or typed, then saved to the disk or read back from it.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/loop_analysis.h"
#include "audio/tone_sound.h"
#include "shell/commands.h"
#include "terminal/cp437.h"
#include "tones/tone_edit.h"
#include "ui/braille.h"
#include "ui/text_entry.h"
#include "volume/tone_fields.h"

namespace tonarc {

namespace {

constexpr int kFirstRow = 3;
constexpr int kLabelCol = 15;
constexpr int kValueCol = 25;
// The status line while the window is open. Code page 437 arrows.
constexpr std::string_view kEditorKeys =
    "Tone: [\x18\x19] field  [\x1b\x1a] step value  [Enter] type value/name  [Esc] done  [W]ave";

// The picture of the samples below the window: the range with its marks on
// the frame under it, and the loop's seam at the right.
constexpr int kWaveTop = 17;
constexpr int kWaveRows = 4;
constexpr int kWaveCol = 2;
constexpr int kWaveCells = 56;
constexpr int kSeamCol = 60;
constexpr int kSeamCells = 18;
constexpr int kMarkRow = kWaveTop + kWaveRows + 1;
// The picture's own keys, on its top frame within the screen's 80 columns.
constexpr std::string_view kWaveKeys =
    "╣[Space] play  [][{}()] loop  [,.<>;'] end  ±1/16/256  [Z]ero  [L]oop find╠";

// The keys that move the loop point and the end, and by how much.
struct AddressKey {
  uint8_t key;
  ToneParameter what;
  int32_t delta;
};
constexpr AddressKey kAddressKeys[] = {
    {'[', ToneParameter::Loop, -1},   {']', ToneParameter::Loop, 1},
    {'{', ToneParameter::Loop, -16},  {'}', ToneParameter::Loop, 16},
    {'(', ToneParameter::Loop, -256}, {')', ToneParameter::Loop, 256},
    {',', ToneParameter::End, -1},    {'.', ToneParameter::End, 1},
    {'<', ToneParameter::End, -16},   {'>', ToneParameter::End, 16},
    {';', ToneParameter::End, -256},  {'\'', ToneParameter::End, 256},
};

const ToneField& fieldOf(ToneParameter parameter) {
  return *std::ranges::find(kToneFields, parameter, &ToneField::parameter);
}

void moveAddress(ToneRecord& block, ToneParameter what, int32_t delta) {
  const ToneField& field = fieldOf(what);
  storeFieldValue(block, field,
                  std::clamp(fieldValue(block, field) + delta, field.lower, field.upper));
}

void drawPicture(Video& video, const std::vector<int16_t>& samples, const ToneRecord& block) {
  const uint16_t saved = video.cursor;
  const ToneSound sound = toneSoundOf(block);
  const auto size = static_cast<uint32_t>(samples.size());
  const uint32_t start = std::min(sound.start, size);
  const uint32_t end = std::clamp(sound.end, start, size);
  const uint32_t loop = std::min(sound.loop, size);
  const uint32_t from = std::min(start, loop);
  const uint32_t to = std::max(end, std::min(loop + 1, size));
  const std::span<const int16_t> range = std::span(samples).subspan(from, to - from);

  video.repeatChar(at(kMarkRow, 1), 0xCD, kScreenCols - 2, Colour::Window);
  for (int r = 0; r < kWaveRows; ++r) {
    video.repeatChar(at(kWaveTop + 1 + r, 1), ' ', kScreenCols - 2, Colour::Window);
  }
  const WavePicture wave = drawWaveform(
      range, WaveMarks{start - from, loop - from, end - from}, kWaveCells, kWaveRows);
  for (int r = 0; r < kWaveRows; ++r) {
    video.printBraille(at(kWaveTop + 1 + r, kWaveCol), wave.rows[static_cast<size_t>(r)],
                       Colour::Window);
  }
  for (auto [column, mark] : {std::pair{wave.startColumn, 'S'}, std::pair{wave.loopColumn, 'L'},
                              std::pair{wave.endColumn, 'E'}}) {
    if (column >= 0) video.putCell(at(kMarkRow, kWaveCol + column), mark, Colour::Window);
  }
  const Seam seam = seamOf(samples, start, end, loop, kSeamCells);
  const WavePicture joint = drawSeam(seam.beforeEnd, seam.afterLoop, kSeamCells, kWaveRows);
  for (int r = 0; r < kWaveRows; ++r) {
    video.printBraille(at(kWaveTop + 1 + r, kSeamCol), joint.rows[static_cast<size_t>(r)],
                       Colour::Window);
  }
  for (size_t c = 0; c < joint.marks.size(); ++c) {
    if (joint.marks[c] != ' ') {
      video.putCell(at(kMarkRow, kSeamCol + static_cast<int>(c)),
                    static_cast<uint8_t>(joint.marks[c]), Colour::Window);
    }
  }
  video.cursor = saved;
}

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
  // The samples the picture shows and Space plays, read when a key first
  // asks for them (a floppy takes seconds over a long tone), then kept: the
  // edit moves only the addresses over them.
  std::shared_ptr<const std::vector<int16_t>> samples;
  auto redraw = [&] {
    drawValues(video, block);
    paintRow(video, current, Colour::FieldHighlight);
    if (samples) drawPicture(video, *samples, block);
  };
  auto readSamples = [&] {
    if (samples) return;
    samples =
        std::make_shared<const std::vector<int16_t>>(readToneSamples(volume, block).samples);
    video.openWindow(at(kWaveTop, 0), kScreenCols - 2, kWaveRows, Colour::Window);
    video.print(at(kWaveTop, 2), cp437FromUtf8(kWaveKeys), Colour::Window);
    drawPicture(video, *samples, block);
  };
  // The picture's window above the editor's, closed first.
  auto closeWindows = [&] {
    if (samples) video.closeWindow();
    video.closeWindow();
  };
  redraw();
  // The loop point the finder found, shown until the next key.
  bool found = false;

  for (bool editing = true; editing;) {
    uint8_t key = ui.readKey();
    const ToneField& field = kToneFields[current];
    // Any key silences what plays; Space then only stops it.
    if (context.audition.stop() && key == ' ') continue;
    if (found) {
      found = false;
      ui.showStatus(kEditorKeys);
    }
    if (key == 'w' || key == 'W') {
      readSamples();
      continue;
    }
    const auto moved = std::ranges::find(kAddressKeys, key, &AddressKey::key);
    if (moved != std::end(kAddressKeys)) {
      readSamples();
      moveAddress(block, moved->what, moved->delta);
      redraw();
      continue;
    }
    if (key == ' ') {
      readSamples();
      const Note note{.key = toneSoundOf(block).origTone, .seconds = {}};
      audition(context, toneNote(samples, block, note));
      continue;
    }
    if (key == 'z' || key == 'Z' || key == 'l' || key == 'L') {
      readSamples();
      const ToneSound sound = toneSoundOf(block);
      std::optional<uint32_t> loop;
      if (key == 'z' || key == 'Z') {
        loop = snapLoopToZeroCrossing(*samples, sound.start, sound.end, sound.loop);
      } else if (std::optional<FoundLoop> best =
                     findLoop(*samples, sound.start, sound.end, sound.loop)) {
        loop = best->loop;
        found = true;
        const auto error = static_cast<int>(best->error.total());
        ui.showStatus("Best loop point: " + std::to_string(best->loop) + ", seam error " +
                      std::to_string(error) + "; kept when the tone is saved");
      }
      if (loop) {
        storeFieldValue(block, fieldOf(ToneParameter::Loop), static_cast<int32_t>(*loop));
        redraw();
      }
      continue;
    }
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

  context.audition.stop();
  // Nothing to save: no question, and the disk is not touched.
  if (std::ranges::equal(endian::bytesOf(block), endian::bytesOf(volume.tone(edit.slot)))) {
    closeWindows();
    return StatusLine::message(Message::KeyHint);
  }

  const bool save = askSave(ui);
  closeWindows();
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
