// tonarc patches: the patches of a disk with the sample memory each takes.

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/table.h"
#include "tones/patches.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc patches IMAGE [--json]

Lists the 16 patches of a W-30 or S-550 Sound & Song disk as the S command
shows them: number, name, and the sample memory the tones each patch names
take (every main tone once, in units of 12,288 samples and in bytes of
16-bit samples).

  tonarc patches strings.img
)";

class PatchesCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "patches", "the patches of a disk and their sizes", kUsage);
    takeImage(*command);
    takeJson(*command, "one JSON object");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    auto disk = openImage(session, Access::Read);
    if (!disk) return kFailed;
    if (auto problem = disk->identifyFamily()) return session.fail(image_, *problem);
    if (auto problem = disk->requireSoundDisk()) return session.fail(image_, *problem);
    Volume& volume = disk->volume();
    if (auto problem = disk->readProblem(volume.readToneAreas())) return session.fail(image_, *problem);
    PatchListing listing = listPatches(volume);
    if (auto problem = disk->readProblem(listing.outcome)) return session.fail(image_, *problem);

    if (json_) {
      nlohmann::ordered_json patches = nlohmann::ordered_json::array();
      for (const PatchSummary& p : listing.patches) {
        patches.push_back({{"number", p.number + 1},
                           {"name", trimmed(p.name)},
                           {"units", p.units},
                           {"bytes", p.bytes()}});
      }
      session.out() << jsonText({{"path", image_}, {"patches", patches}}) << '\n';
      return kSucceeded;
    }
    using A = Table::Align;
    Table table({{"patch", A::Right}, {"name"}, {"units", A::Right}, {"bytes", A::Right}});
    for (const PatchSummary& p : listing.patches) {
      table.add({std::to_string(p.number + 1), trimmed(p.name), std::to_string(p.units),
                 std::to_string(p.bytes())});
    }
    table.print(session.out(), session.outIsTerminal());
    return kSucceeded;
  }

 private:
  static std::string trimmed(std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return text(name);
  }

};

}  // namespace

std::unique_ptr<Command> makePatchesCommand() { return std::make_unique<PatchesCommand>(); }

}  // namespace tonarc::cli
