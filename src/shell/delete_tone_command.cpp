// The Del command: frees the selected tone slot of the active drive and, for
// a main tone, its subtones, and closes the gap its samples leave.

#include "shell/app.h"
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
    ui_.video.attribute = colour::kBright;
    ui_.showMessage(Message::MovingToneData);
    ui_.present();
  }

 private:
  Ui& ui_;
};

}  // namespace

void App::deleteTone() {
  using Status = DeleteReport::Status;
  Panel& drive = drives_.active();
  if (!drive.holdsSoundDisk()) return;
  ScreenDelete screen(ui_);
  DeleteReport report = deleteToneWithCompaction(*drive.volume, drive.selectedTone, screen);
  Video& video = ui_.video;
  switch (report.status) {
    case Status::NotSoundDisk:
    case Status::NoTone:
      return;
    case Status::Kept:
      video.attribute = colour::kBright;
      ui_.showMessage(Message::KeyHint);
      return;
    case Status::CatalogueFailed:
      showWriteFailure(report.outcome);
      break;
    case Status::CompactionStopped:
      video.attribute = colour::kBright;
      ui_.showStatusText("Compaction stopped (" + report.outcome.describe() +
                         "): " + std::to_string(report.movedTones) +
                         " tones moved, the tone is not deleted yet!");
      break;
    case Status::Deleted:
      // A tone of no units goes without a word, as it went without a question.
      if (report.freedUnits == 0) break;
      video.attribute = colour::kBright;
      if (report.zeroBlocks > 0) {
        ui_.showStatusText("Deleted; " + std::to_string(report.zeroBlocks) +
                           " unreadable sample blocks moved as silence!");
      } else {
        ui_.showMessage(Message::KeyHint);
      }
      break;
  }
  countUnits();
  showFreeMemory();
  refreshToneLists();
  drawToneDetails();
}

}  // namespace tonarc
