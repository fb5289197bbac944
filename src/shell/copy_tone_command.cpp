// The C command: the selected tone of the active drive, with its samples,
// into the selected slot of the other drive.

#include "shell/app.h"
#include "tones/copy.h"
#include "ui/dialogs.h"

namespace tonarc {

namespace {

class ScreenCopy : public CopyQuestions {
 public:
  explicit ScreenCopy(Ui& ui) : ui_(ui) {}

  ExtentChoice chooseExtent() override {
    const Answer choice = ask(ui_, Choice::AllOrTone);
    show(1);
    if (choice == Answer::Escape) return ExtentChoice::Cancel;
    return choice == Answer::Left ? ExtentChoice::All : ExtentChoice::ThisTone;
  }
  BankChoice chooseBank(const MemoryCount&) override {
    const Answer choice = ask(ui_, Choice::RamAorB);
    if (choice == Answer::Escape) return BankChoice::Cancel;
    return choice == Answer::Left ? BankChoice::A : BankChoice::B;
  }
  CutChoice askCut(int, int) override {
    return ask(ui_, Choice::CutOrCancelWave) == Answer::Left ? CutChoice::Cut : CutChoice::Cancel;
  }
  void copyingSamples() override { show(10); }

  void show(int message) {
    ui_.video.attribute = colour::kBright;
    ui_.showMessage(message);
  }
  void showText(std::string_view text) {
    ui_.video.attribute = colour::kBright;
    ui_.showStatusText(text);
  }

 private:
  Ui& ui_;
};

}  // namespace

void App::copyTone() {
  using Status = CopyReport::Status;
  Panel& source = drives_.active();
  if (!source.holdsSoundDisk()) return;
  ScreenCopy screen(ui_);
  CopyReport report = chooseCopyMode(*source.volume, source.selectedTone, screen);
  if (!report.done()) return;
  Panel& target = drives_.other(source);
  if (!target.volume) return;
  report = copyToneSlot(*source.volume, source.selectedTone, report.mode, *target.volume,
                        target.selectedTone, screen);
  switch (report.status) {
    case Status::TargetSlotNotFree:
      return screen.show(25);
    case Status::EmptyRange:
      return screen.showText("Tone end is not above its start - nothing to copy!");
    case Status::NoSampleData:
      return screen.showText("Tone has no sample data in its bank - nothing to copy!");
    case Status::MemoryFull:
      return screen.show(11);
    case Status::SamplesFailed:
      if (report.outcome.givenUp()) return screen.show(3);
      return showWriteFailure(report.outcome);
    case Status::Copied:
    case Status::CatalogueFailed:
      break;
    case Status::NoTone:
    case Status::NotSoundDisk:
    case Status::Cancelled:
      return;
  }
  // The free figures and the tone lists show the target, then the source's
  // figures come back, as the panels showed them before.
  drives_.setActive(target);
  countUnits();
  showFreeMemory();
  drives_.setActive(source);
  countUnits();
  refreshToneLists();
  if (!report.done()) {
    showWriteFailure(report.outcome);
  } else if (report.zeroBlocks > 0) {
    screen.showText("Copied; " + std::to_string(report.zeroBlocks) +
                    " unreadable sample blocks copied as silence!");
  }
}

}  // namespace tonarc
