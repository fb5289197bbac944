// P: the selected tone to the PC, as a WAVE file with its loop and a tone
// file of its parameters, both in WAVES and named after the tone.

#include "shell/commands.h"
#include "tones/export.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"

namespace tonarc {

namespace {

// The export's questions as dialogs, its steps on the status line.
class ScreenExport : public ExportQuestions {
 public:
  explicit ScreenExport(const CommandContext& context) : context_(context), ui_(context.ui) {}

  ExtentChoice chooseExtent() override {
    const Answer answer = ask(ui_, Choice::AllOrTone);
    if (answer == Answer::Escape) return ExtentChoice::Cancel;
    return answer == Answer::Left ? ExtentChoice::All : ExtentChoice::ThisTone;
  }
  OverwriteChoice askOverwrite(const std::filesystem::path& file) override {
    return context_.askOverwrite(file);
  }
  void writingWave(const std::filesystem::path&) override { ui_.say(Message::ReadingSound); }
  void waveFinished(const std::optional<FileProblem>& problem) override {
    problem ? showFailure(*problem) : ui_.say(Message::KeyHint);
  }
  void writingToneFile(const std::filesystem::path&) override { ui_.say(Message::WritingToneFile); }

  // "Bad Sektor !!!", the instrument's word for a transfer that failed, and
  // which file and why.
  void showFailure(const FileProblem& problem) {
    ui_.say(Message::BadSector, Colour::Error);
    ui_.showStatus(std::string(messageText(Message::BadSector)) + " " + describe(problem),
                   Colour::Error);
  }

 private:
  std::string describe(const FileProblem& problem) const {
    const char* what = problem.step == FileProblem::Step::Create ? "cannot create" : "cannot write";
    return context_.shownPath(problem.path) + ": " + what + ": " + problem.reason;
  }
  const CommandContext& context_;
  Ui& ui_;
};

}  // namespace

Reactions putToneToPc(CommandContext& context) {
  if (context.screen.requireSoundDisk() == kCancelled) {
    return StatusLine::fitted(whyNoSoundDisk(context.drives.active()), Colour::Error);
  }
  Panel& drive = context.drives.active();
  ScreenExport screen(context);
  ExportReport report = exportToneFiles(*drive.volume, drive.selectedTone,
                                        workingDirectory(context.home, masks::kWaves), screen);
  switch (report.status) {
    case ExportReport::Status::Cancelled:
      if (report.cancelledAt == ExportQuestion::Disk) {
        return StatusLine::message(Message::UserAbort);
      }
      if (report.cancelledAt == ExportQuestion::Overwrite) {
        return StatusLine::message(Message::KeyHint);
      }
      return {};
    case ExportReport::Status::Exported:
      return StatusLine::fitted("Wrote " + context.shownPath(report.wavePath) + " and " +
                                context.shownPath(report.tonePath));
    case ExportReport::Status::FileFailed:
      // A WAVE file that could not be written is said last, so that the
      // tone file's messages do not hide it.
      screen.showFailure(report.wave ? *report.wave : *report.toneFile);
      return {};
    case ExportReport::Status::NotSoundDisk:
    case ExportReport::Status::NoTone:
      return {};
  }
  return {};
}

}  // namespace tonarc
