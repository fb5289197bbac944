// tonarc format: an image or a floppy becomes an empty W-30 Sound & Song disk.

#include "cli/command.h"
#include "cli/progress.h"
#include "volume/format_volume.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc format IMAGE

Writes the blank catalogue of a W-30 Sound & Song disk onto an existing image
file or a floppy, as the F command does: header, song volume, patches, memo
and 32 free tone slots (sectors 0-143). The sample banks keep what they held.
Whatever IMAGE held before, its tones are gone afterwards; there is no
question first.

  tonarc format /dev/fd0
  tonarc format old-disk.img
)";

class FormatCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "format", "format an image or a floppy in place", kUsage);
    takeImage(*command);
    return command;
  }

  int run(Session& session) override {
    auto disk = openImage(session, Access::Write);
    if (!disk) return kFailed;
    ProgressLine line(session.err(), session.showsProgress() && disk->isFloppy(),
                      "formatting " + image_, kFormatSectors);
    FormatProgressLine progress(line);
    FormatResult result = formatVolume(disk->volume(), progress);
    line.finish();
    if (!result.done()) {
      std::string message = result.outcome.describe();
      // An image file takes the format whole or not at all, and the message
      // says which; only a floppy can be left formatted in part.
      if (result.diskChanged && disk->isFloppy()) message += " (the disk is now formatted only in part)";
      return session.fail(image_, message);
    }
    return kSucceeded;
  }

 private:
};

}  // namespace

std::unique_ptr<Command> makeFormatCommand() { return std::make_unique<FormatCommand>(); }

}  // namespace tonarc::cli
