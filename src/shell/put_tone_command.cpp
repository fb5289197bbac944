// P: the selected tone to the PC, as a WAVE file with its loop and a tone
// file of its parameters, both in WAVES and named after the tone.

#include "shell/app.h"
#include "tones/export.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"

namespace tonarc {

namespace {

constexpr uint8_t kErrorAttr = 0x8C;

// The export's questions as dialogs, its steps on the status line. Files of
// the same name are replaced, as they always were.
class ScreenExport : public ExportQuestions {
 public:
  explicit ScreenExport(Ui& ui) : ui_(ui) {}

  ExtentChoice chooseExtent() override {
    uint16_t answer = runChoiceDialog(ui_, Choice::AllOrTone);
    if (answer == kCancelled) return ExtentChoice::Cancel;
    return answer == 1 ? ExtentChoice::All : ExtentChoice::ThisTone;
  }
  OverwriteChoice askOverwrite(const std::filesystem::path&) override {
    return OverwriteChoice::Replace;
  }
  void writingWave(const std::filesystem::path&) override { show(2); }
  void waveFinished(const std::optional<FileProblem>& problem) override {
    problem ? showFailure() : show(1);
  }
  void writingToneFile(const std::filesystem::path&) override { show(29); }

  void show(int message) {
    ui_.video.attribute = 0x0F;
    ui_.showMessage(message);
  }
  void showFailure() {
    ui_.video.attribute = kErrorAttr;
    ui_.showMessage(6);
  }

 private:
  Ui& ui_;
};

}  // namespace

void App::putToneToPc() {
  if (requireSoundDisk() == kCancelled) return;
  Panel& drive = drives_.active();
  ScreenExport screen(ui_);
  ExportReport report = exportToneFiles(*drive.volume, drive.selectedTone,
                                        workingDirectory(home_, masks::kWaves), screen);
  if (report.status == ExportReport::Status::Cancelled) {
    if (report.cancelledAt == ExportQuestion::Disk) screen.show(3);
    return;
  }
  if (report.status != ExportReport::Status::FileFailed) {
    if (report.done()) screen.show(1);
    return;
  }
  // A WAVE file that could not be written is said last, so that the tone
  // file's messages do not hide it.
  screen.showFailure();
}

}  // namespace tonarc
