// tonarc new: a new image file holding a blank W-30 Sound & Song disk.

#include <vector>

#include "cli/command.h"
#include "cli/output_file.h"
#include "media/journal_name.h"
#include "media/safe_file.h"
#include "volume/format_volume.h"
#include "volume/open_volume.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc new IMAGE [--force]

Creates IMAGE as an image of an empty W-30 Sound & Song disk: the catalogue
that F writes, the sample banks zeros. A name ending in .hfe makes an HFE
image for a floppy emulator (80 cylinders, the instrument's track layout);
any other name a raw image of 737,280 bytes. An existing file is replaced
only with --force, and never while another program has it open.

  tonarc new D_IMAGES/empty.sdk
  tonarc new /media/usb/DSKA0001.hfe
)";

class NewCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "new", "create a blank W-30 image file", kUsage);
    takeImage(*command, "the image file to create");
    takeForce(*command, "replace an existing file");
    return command;
  }

  int run(Session& session) override {
    if (image_ == kStandardInput) return session.refuseStandardInput();
    if (auto problem = journalNameProblem(image_)) return session.fail(image_, *problem);
    if (auto problem = checkReplaceable(image_, overwrite())) return session.fail(image_, *problem);
    auto bytes = imageFileBytes(imageFormatFor(image_), blankImage());
    if (auto* error = std::get_if<std::string>(&bytes)) return session.fail(image_, *error);
    if (auto error = writeOutputFile(image_, std::get<std::vector<uint8_t>>(bytes), overwrite())) {
      return session.fail(image_, *error);
    }
    session.note(image_, "written");
    return kSucceeded;
  }

 private:
};

}  // namespace

std::unique_ptr<Command> makeNewCommand() { return std::make_unique<NewCommand>(); }

}  // namespace tonarc::cli
