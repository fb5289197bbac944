// P: the selected tone to the PC, as a WAVE file with its loop and a tone
// file of its parameters, both in WAVES and named after the tone.

#include <array>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/safe_file.h"
#include "shell/app.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "wave/tone_block.h"
#include "wave/tone_file.h"
#include "wave/wave_export.h"

namespace tonarc {

namespace {
constexpr uint8_t kErrorAttr = 0x8C;
}

void App::putToneToPc() {
  if (requireSoundDisk() == kCancelled) return;
  Panel& drive = drives_.active();
  Volume& volume = *drive.volume;
  const uint8_t* block = drive.selectedBlock();
  // A bank above B is no tone either: it has no samples on this disk.
  if (block[tone::kBank] >= tone::kFreeBank) return;

  ExportMode mode = ExportMode::OwnRange;
  if (block[tone::kSubtone] == 0) {
    uint16_t answer = runChoiceDialog(ui_, Choice::AllOrTone);
    if (answer == kCancelled) return;
    if (answer == 1) mode = ExportMode::WholeArea;
  }
  Video& video = ui_.video;
  video.attribute = 0x0F;
  ui_.showMessage(2);

  const std::filesystem::path dir = workingDirectory(home_, masks::kWaves);
  const std::string base = utf8FromCp437(exportBaseName(block + tone::kName));
  auto showFailure = [&] {
    video.attribute = kErrorAttr;
    ui_.showMessage(6);
  };

  // The WAVE grows under another name, so an export given up or cut short
  // never replaces an earlier file of that name.
  bool waveWritten = false;
  auto wave = SafeFile::create(dir / (base + ".wav"));
  if (auto* file = std::get_if<SafeFile>(&wave)) {
    std::array<uint8_t, kBlockBytes> packed{};
    std::array<uint8_t, kPcmBlockBytes> pcm{};
    ExportOutcome outcome = exportTone(volume, planExport(block, mode), *file, packed, pcm);
    if (outcome == ExportOutcome::Cancelled) {
      file->abandon();
      video.attribute = 0x0F;
      ui_.showMessage(3);
      return;
    }
    if (outcome == ExportOutcome::Written) waveWritten = file->commit() == std::nullopt;
    file->abandon();  // one that did not get its name goes now
  }
  if (waveWritten) {
    video.attribute = 0x0F;
    ui_.showMessage(1);
  } else {
    showFailure();
  }

  video.attribute = 0x0F;
  ui_.showMessage(29);
  // A subtone's parameters are those of its main tone; a main tone number
  // outside the area (a damaged block) stands for the tone itself.
  int mainSlot = block[tone::kMainTone] < kToneSlots ? block[tone::kMainTone] : drive.selectedTone;
  if (saveFile(dir / (base + ".ton"), makeToneFile(volume.toneBlock(mainSlot))) != std::nullopt) {
    showFailure();
    return;
  }
  // A WAVE file that could not be written is said last, so that the tone
  // file's messages do not hide it.
  if (!waveWritten) return showFailure();
  video.attribute = 0x0F;
  ui_.showMessage(1);
}

}  // namespace tonarc
