// tonarc list: what is on one or more disks.

#include "cli/command.h"
#include "cli/disk_summary.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc list IMAGE... [--json]

Shows each disk's model, disk type, memo, free units per bank, and every used
tone slot: slot, name, bank, first unit, units, the main tone of a subtone,
sample rate, start, end, loop and loop mode. Only the catalogue sectors are
read, never the samples. An image that cannot be read is said on stderr and
the others are listed all the same; the exit status is then 1.

  tonarc list D_IMAGES/*.sdk
  tonarc list strings.img --json | jq '.[0].tones[].name'
)";

class ListCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "list", "what is on disks: memo, free units, tones", kUsage);
    takeImages(*command, "disk image files or floppy devices");
    takeJson(*command, "one JSON array, an object per IMAGE");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    int status = kSucceeded;
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    bool first = true;
    for (const std::string& path : images_) {
      auto failed = [&](const std::string& message) {
        status = session.fail(path, message);
        if (json_) all.push_back(errorJson(path, message));
      };
      auto opened = session.open(path, Access::Read);
      if (auto* error = std::get_if<OpenError>(&opened)) {
        failed(error->message);
        continue;
      }
      auto summary = readSummary(*std::get<std::unique_ptr<Disk>>(opened));
      if (auto* error = std::get_if<SummaryError>(&summary)) {
        failed(error->message);
        continue;
      }
      if (json_) {
        all.push_back(summaryJson(std::get<DiskSummary>(summary)));
      } else {
        if (!first) session.out() << '\n';
        first = false;
        printSummary(session.out(), std::get<DiskSummary>(summary), session.outIsTerminal());
      }
    }
    if (json_) session.out() << jsonText(all) << '\n';
    return status;
  }

 private:
};

}  // namespace

std::unique_ptr<Command> makeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace tonarc::cli
