// tonarc read: a whole floppy copied into an image file (I, Roland>>PC).

#include "cli/command.h"
#include "cli/progress.h"
#include "cli/output_file.h"
#include "media/journal_name.h"
#include "volume/image_transfer.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc read DEVICE IMAGE [--force]

Copies all 1440 sectors of the floppy in DEVICE into the image file IMAGE,
as the Roland>>PC choice of the I command does. The copy grows under a
hidden name beside IMAGE and takes its name only once it is whole. A bad
sector fails the copy unless --ignore-bad-sectors, which copies it as zeros.
An existing IMAGE is replaced only with --force.

  tonarc read /dev/fd0 D_IMAGES/backup.sdk
)";

class ReadCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "read", "copy a floppy into an image file", kUsage);
    command->add_option("DEVICE", device_, "the floppy's block device")->required();
    takeImage(*command, "the image file to write");
    takeForce(*command, "replace an existing IMAGE");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    if (auto problem = journalNameProblem(image_)) return session.fail(image_, *problem);
    auto floppy = session.openOrFail(device_, Access::Read);
    if (!floppy) return kFailed;
    if (!floppy->isFloppy()) {
      return session.fail(device_, "not a floppy device (read copies a floppy into an image file)");
    }
    if (auto problem = checkReplaceable(image_, overwrite())) return session.fail(image_, *problem);
    ProgressLine line(session.err(), session.showsProgress(), "reading " + device_, kDiskSectors);
    TransferProgressLine progress(line);
    CopyResult result = copyFloppyToImage(floppy->volume(), image_, progress);
    line.finish();
    switch (result.end) {
      case CopyEnd::Complete:
        session.note(image_, "written");
        return kSucceeded;
      case CopyEnd::Abandoned:
      case CopyEnd::DiskFailed:
        return session.fail(device_, floppy->readProblem(result.failure).value_or(result.error));
      case CopyEnd::FileFailed:
        break;
    }
    return session.fail(image_, result.error);
  }

 private:
  std::string device_;
};

}  // namespace

std::unique_ptr<Command> makeReadCommand() { return std::make_unique<ReadCommand>(); }

}  // namespace tonarc::cli
