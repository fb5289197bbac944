// P: the selected tone to the PC, as a WAVE file with its loop and a tone
// file of its parameters, both in WAVES and named after the tone.

#include "shell/app.h"
#include "tones/export.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"

namespace tonarc {

namespace {

constexpr uint8_t kErrorAttr = 0x8C;

// The export's questions as dialogs, its steps on the status line.
class ScreenExport : public ExportQuestions {
 public:
  explicit ScreenExport(App& app) : app_(app), ui_(app.ui()) {}

  ExtentChoice chooseExtent() override {
    const Answer answer = ask(ui_, Choice::AllOrTone);
    if (answer == Answer::Escape) return ExtentChoice::Cancel;
    return answer == Answer::Left ? ExtentChoice::All : ExtentChoice::ThisTone;
  }
  OverwriteChoice askOverwrite(const std::filesystem::path& file) override {
    return app_.askOverwrite(file);
  }
  void writingWave(const std::filesystem::path&) override { show(2); }
  void waveFinished(const std::optional<FileProblem>& problem) override {
    problem ? showFailure(*problem) : show(1);
  }
  void writingToneFile(const std::filesystem::path&) override { show(29); }

  void show(int message) {
    ui_.video.attribute = colour::kBright;
    ui_.showMessage(message);
  }
  // "Bad Sektor !!!", the instrument's word for a transfer that failed, and
  // which file and why.
  void showFailure(const FileProblem& problem) {
    ui_.video.attribute = kErrorAttr;
    ui_.showMessage(Message::BadSector);
    app_.showStatus(std::string(messageText(Message::BadSector)) + " " + describe(problem),
                    App::StatusKind::Error);
  }

 private:
  std::string describe(const FileProblem& problem) const {
    const char* what = problem.step == FileProblem::Step::Create ? "cannot create" : "cannot write";
    return app_.shownPath(problem.path) + ": " + what + ": " + problem.reason;
  }
  App& app_;
  Ui& ui_;
};

}  // namespace

void App::putToneToPc() {
  if (requireSoundDisk() == kCancelled) return;
  Panel& drive = drives_.active();
  ScreenExport screen(*this);
  ExportReport report = exportToneFiles(*drive.volume, drive.selectedTone,
                                        workingDirectory(home_, masks::kWaves), screen);
  switch (report.status) {
    case ExportReport::Status::Cancelled:
      if (report.cancelledAt == ExportQuestion::Disk) screen.show(3);
      if (report.cancelledAt == ExportQuestion::Overwrite) ui_.say(Message::KeyHint);
      return;
    case ExportReport::Status::Exported:
      return showStatus("Wrote " + shownPath(report.wavePath) + " and " +
                        shownPath(report.tonePath));
    case ExportReport::Status::FileFailed:
      // A WAVE file that could not be written is said last, so that the
      // tone file's messages do not hide it.
      return screen.showFailure(report.wave ? *report.wave : *report.toneFile);
    case ExportReport::Status::NotSoundDisk:
    case ExportReport::Status::NoTone:
      return;
  }
}

}  // namespace tonarc
