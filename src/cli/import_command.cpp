// tonarc import: WAVE files to tones, as Ins (being written).
#include "cli/command.h"
namespace tonarc::cli {
namespace {
class ImportCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "import", "sound files to tones, as Ins", "");
    command->add_option("IMAGE", image_)->required();
    command->add_option("FILE", files_)->required();
    return command;
  }
  int run(Session& session) override { return session.fail(image_, "not done yet"); }

 private:
  std::string image_;
  std::vector<std::string> files_;
};
}  // namespace
std::unique_ptr<Command> makeImportCommand() { return std::make_unique<ImportCommand>(); }
}  // namespace tonarc::cli
