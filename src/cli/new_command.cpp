// tonarc new: a new image file holding a blank W-30 Sound & Song disk.

#include <vector>

#include "cli/command.h"
#include "cli/output_file.h"
#include "platform/files.h"
#include "platform/safe_file.h"
#include "volume/format_volume.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc new IMAGE [--force]

Creates IMAGE as a 737,280-byte image of an empty W-30 Sound & Song disk:
the catalogue that F writes, the sample banks zeros. An existing file is
replaced only with --force, and never while another program has it open.

  tonarc new D_IMAGES/empty.sdk
)";

class NewCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "new", "create a blank W-30 image file", kUsage);
    command->add_option("IMAGE", image_, "the image file to create")->required();
    command->add_flag("--force", force_, "replace an existing file");
    return command;
  }

  int run(Session& session) override {
    const Overwrite overwrite = force_ ? Overwrite::Replace : Overwrite::Refuse;
    if (auto problem = checkReplaceable(image_, overwrite)) return session.fail(image_, *problem);
    auto created = SafeFile::create(image_);
    if (auto* error = std::get_if<std::string>(&created)) {
      return session.fail(image_, "cannot create: " + *error);
    }
    SafeFile& file = std::get<SafeFile>(created);
    if (!file.write(std::vector<uint8_t>(kDiskBytes))) {
      return session.fail(image_, "cannot write: " + file.error());
    }
    {
      auto opened = ImageFile::open(file.temporaryPath());
      if (auto* error = std::get_if<std::string>(&opened)) return session.fail(image_, *error);
      NoPrompts prompts;
      Volume volume(std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened))), prompts);
      FormatNothingShown progress;
      FormatResult formatted = formatVolume(volume, progress);
      if (!formatted.done()) return session.fail(image_, formatted.outcome.describe());
    }
    if (auto error = file.commit()) return session.fail(image_, "cannot write: " + *error);
    return kSucceeded;
  }

 private:
  class FormatNothingShown final : public FormatProgress {
   public:
    void sectorsWritten(int, int) override {}
  };

  std::string image_;
  bool force_ = false;
};

}  // namespace

std::unique_ptr<Command> makeNewCommand() { return std::make_unique<NewCommand>(); }

}  // namespace tonarc::cli
