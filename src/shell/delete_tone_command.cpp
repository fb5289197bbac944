// Del: frees the selected tone slot of the active drive and, for a main
// tone, its subtones, and closes the gap its samples leave.

#include "shell/commands.h"
#include "tones/delete.h"
#include "ui/dialogs.h"

namespace tonarc {

namespace {

class ScreenDelete : public DeleteQuestions {
 public:
  explicit ScreenDelete(Ui& ui) : ui_(ui) {}
  DeleteChoice confirmDelete(int) override {
    return ask(ui_, Choice::CancelOrDelete) == Answer::Right ? DeleteChoice::Delete
                                                             : DeleteChoice::Keep;
  }
  void movingToneData() override {
    ui_.say(Message::MovingToneData);
    ui_.present();
  }

 private:
  Ui& ui_;
};

}  // namespace

Reactions deleteTone(CommandContext& context) {
  using Status = DeleteReport::Status;
  Ui& ui = context.ui;
  Panel& drive = context.drives.active();
  if (!drive.holdsSoundDisk()) return StatusLine::fitted(whyNoSoundDisk(drive), Colour::Error);
  ScreenDelete screen(ui);
  DeleteReport report = deleteToneWithCompaction(*drive.volume, drive.selectedTone, screen);
  // What came of it is said before the lists are read again, which the drive
  // shows as it reads.
  switch (report.status) {
    case Status::NotSoundDisk:
    case Status::NoTone:
      return {};
    case Status::Kept:
      return StatusLine::message(Message::KeyHint);
    case Status::CatalogueFailed:
      context.prompts.showWriteFailure(report.outcome);
      break;
    case Status::CompactionStopped:
      ui.say("Compaction stopped (" + report.outcome.describe() + "): " +
             std::to_string(report.movedTones) + " tones moved, the tone is not deleted yet!");
      break;
    case Status::Deleted:
      // A tone of no units goes without a word, as it went without a question.
      if (report.freedUnits == 0) break;
      if (report.zeroBlocks > 0) {
        ui.say("Deleted; " + std::to_string(report.zeroBlocks) +
               " unreadable sample blocks moved as silence!");
      } else {
        ui.say(Message::KeyHint);
      }
      break;
  }
  return Reaction::Memory | Reaction::ToneLists | Reaction::ToneDetails;
}

}  // namespace tonarc
