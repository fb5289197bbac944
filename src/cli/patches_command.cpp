// tonarc patches: the patches of a disk with the sample memory each takes.

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/table.h"
#include "instrument/key_modes.h"
#include "instrument/zones.h"
#include "tones/patches.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc patches IMAGE [--json]

Lists the 16 patches of a W-30 or S-550 Sound & Song disk as the S command
shows them: number, name, and the sample memory the tones each patch names
take (every main tone once, in units of 12,288 samples and in bytes of
16-bit samples). --json adds each patch's key mode, every field of its
record, and its zones: the runs of keys (MIDI numbers) of each layer that
play one tone (a slot 1-32), and the runs whose keys name no tone of the
disk, with the value they hold.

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
        const PatchRecord& record = volume.patchArea[p.number];
        const std::optional<PatchKeyMode> mode = keyModeOf(record.keyMode);
        nlohmann::ordered_json zones = nlohmann::ordered_json::array();
        nlohmann::ordered_json others = nlohmann::ordered_json::array();
        const PatchZones found = zonesOf(record);
        for (const Zone& z : found.zones) {
          zones.push_back({{"layer", z.layer + 1}, {"low", z.low}, {"high", z.high}, {"tone", z.tone + 1}});
        }
        for (const ForeignZone& z : found.foreign) {
          others.push_back({{"layer", z.layer + 1}, {"low", z.low}, {"high", z.high}, {"value", z.value}});
        }
        patches.push_back(
            {{"number", p.number + 1},
             {"name", trimmed(p.name)},
             {"units", p.units},
             {"bytes", p.bytes()},
             {"fields",
              {{"bend_range", record.bendRange},
               {"aftertouch_sense", record.aftertouchSense},
               {"key_mode", record.keyMode},
               {"key_mode_name", mode ? nlohmann::ordered_json(std::string(keyModeName(*mode)))
                                      : nlohmann::ordered_json(nullptr)},
               {"velocity_switch_threshold", record.velocitySwitchThreshold},
               {"copy_source", record.copySource},
               {"octave_shift", record.octaveShift},
               {"level", record.level},
               {"detune", static_cast<int8_t>(record.detune)},
               {"velocity_mix_ratio", record.velocityMixRatio},
               {"aftertouch_assign", record.aftertouchAssign},
               {"key_assign", record.keyAssign},
               {"output_assign", record.outputAssign}}},
             {"zones", zones},
             {"keys_without_tone", others}});
      }
      nlohmann::ordered_json j = jsonDocument();
      j.update({{"path", image_}, {"patches", patches}});
      session.out() << jsonText(j) << '\n';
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
