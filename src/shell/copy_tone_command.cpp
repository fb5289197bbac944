// C: the selected tone of the active drive, with its samples, into the
// selected slot of the other drive.

#include "shell/commands.h"
#include "tones/copy.h"
#include "ui/dialogs.h"

namespace tonarc {

namespace {

class ScreenCopy : public CopyQuestions {
 public:
  explicit ScreenCopy(Ui& ui) : ui_(ui) {}

  ExtentChoice chooseExtent() override {
    const Answer choice = ask(ui_, Choice::AllOrTone);
    ui_.say(Message::KeyHint);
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
  void copyingSamples() override { ui_.say(Message::CopyingTone); }

 private:
  Ui& ui_;
};

}  // namespace

Reactions copyTone(CommandContext& context) {
  using Status = CopyReport::Status;
  Panel& source = context.drives.active();
  if (!source.holdsSoundDisk()) return StatusLine::fitted(whyNoSoundDisk(source), Colour::Error);
  ScreenCopy screen(context.ui);
  CopyReport report = chooseCopyMode(*source.volume, source.selectedTone, screen);
  if (!report.done()) return {};
  Panel& target = context.drives.other(source);
  if (!target.volume) return {};
  report = copyToneSlot(*source.volume, source.selectedTone, report.mode, *target.volume,
                        target.selectedTone, screen);
  switch (report.status) {
    case Status::TargetSlotNotFree:
      return StatusLine::message(Message::TargetNotFree);
    case Status::EmptyRange:
      return StatusLine::text("Tone end is not above its start - nothing to copy!");
    case Status::NoSampleData:
      return StatusLine::text("Tone has no sample data in its bank - nothing to copy!");
    case Status::MemoryFull:
      return StatusLine::message(Message::MemoryFull);
    case Status::SamplesFailed:
      if (report.outcome.givenUp()) return StatusLine::message(Message::UserAbort);
      return StatusLine::writeFailure(report.outcome);
    case Status::Copied:
    case Status::CatalogueFailed:
      break;
    case Status::NoTone:
    case Status::NotSoundDisk:
    case Status::Cancelled:
      return {};
  }
  // The target's free figures and both tone lists.
  const Reaction redraw = Reaction::OtherMemory | Reaction::ToneLists;
  if (!report.done()) return {redraw, StatusLine::writeFailure(report.outcome)};
  if (report.zeroBlocks > 0) {
    return {redraw, StatusLine::text("Copied; " + std::to_string(report.zeroBlocks) +
                                     " unreadable sample blocks copied as silence!")};
  }
  return redraw;
}

}  // namespace tonarc
