// P: the selected tone to the PC, as a WAVE file with its loop and a tone
// file of its parameters, both in WAVES and named after the tone.

#include <array>
#include <filesystem>
#include <system_error>

#include "platform/cp437.h"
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
  const std::filesystem::path wavePath = dir / (base + ".wav");
  const std::filesystem::path partial = dir / ("." + base + ".wav.part");
  std::error_code ignored;
  bool waveWritten = false;
  auto wave = PcFile::create(partial);
  if (auto* file = std::get_if<PcFile>(&wave)) {
    std::array<uint8_t, kBlockBytes> packed{};
    std::array<uint8_t, kPcmBlockBytes> pcm{};
    ExportOutcome outcome = exportTone(volume, planExport(block, mode), *file, packed, pcm);
    bool closed = file->close();
    if (outcome == ExportOutcome::Cancelled) {
      std::filesystem::remove(partial, ignored);
      video.attribute = 0x0F;
      ui_.showMessage(3);
      return;
    }
    if (outcome == ExportOutcome::Written && closed) {
      std::error_code renamed;
      std::filesystem::rename(partial, wavePath, renamed);
      waveWritten = !renamed;
    }
    if (!waveWritten) std::filesystem::remove(partial, ignored);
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
  auto toneFile = PcFile::create(dir / (base + ".ton"));
  auto* file = std::get_if<PcFile>(&toneFile);
  if (file == nullptr) {
    showFailure();
    return;
  }
  file->write(makeToneFile(volume.toneBlock(mainSlot)));
  if (!file->close()) {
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
