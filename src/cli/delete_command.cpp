// tonarc delete: tones deleted with the compaction of their bank, as Del.

#include "cli/command.h"
#include "cli/tone_support.h"
#include "tones/delete.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc delete IMAGE TONE...

Deletes each tone as Del does: a main tone with its subtones, after the
samples of the tones above it in its bank have moved down over the gap, so
that the bank stays packed from unit 0. A subtone alone frees only its slot.
Naming the command is the answer to Del's question. Every TONE is found
before the first is deleted; a subtone whose main tone is deleted with it
goes with the main tone. An image file takes all the deletions or none.

  tonarc delete strings.img 3
  tonarc delete strings.img PIANO "OLD BASS" 17
)";

class Confirmed final : public DeleteQuestions {
 public:
  DeleteChoice confirmDelete(int) override { return DeleteChoice::Delete; }
  void movingToneData() override {}
};

class DeleteCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "delete", "delete tones, as Del", kUsage);
    takeImage(*command);
    command->add_option("TONE", tones_, "slot numbers 1-32 or tone names")->required();
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    auto disk = openToneDisk(session, image_, DiskUse::Write);
    if (!disk) return kFailed;
    std::optional<std::vector<int>> slots = usedToneSlots(session, *disk, tones_);
    if (!slots) return kFailed;
    Volume& volume = disk->volume();
    Confirmed questions;
    for (int slot : *slots) {
      // Gone with its main tone, deleted before it.
      if (isFreeSlot(volume, slot)) continue;
      const std::string which = slotText(volume, slot);
      DeleteReport report = deleteToneWithCompaction(volume, slot, questions);
      using Status = DeleteReport::Status;
      switch (report.status) {
        case Status::Deleted:
          break;
        case Status::CompactionStopped:
          return session.fail(
              image_, disk->readProblem(report.outcome).value_or(report.outcome.describe()) + ": " +
                          which + " is not deleted");
        case Status::CatalogueFailed:
          return session.fail(image_, report.outcome.describe() + ": " + which + " is not deleted");
        case Status::NotSoundDisk:
        case Status::NoTone:
        case Status::Kept:
          return session.fail(image_, which + " holds no tone");
      }
      // A block moved as silence is no deletion to report as done.
      if (auto problem = disk->readProblem()) return session.fail(image_, *problem);
    }
    if (auto problem = disk->commit()) return session.fail(image_, *problem);
    return kSucceeded;
  }

 private:
  std::vector<std::string> tones_;
};

}  // namespace

std::unique_ptr<Command> makeDeleteCommand() { return std::make_unique<DeleteCommand>(); }

}  // namespace tonarc::cli
