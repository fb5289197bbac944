// tonarc patch-out: patches as SFZ instruments or one SoundFont 2 file.

#include <algorithm>
#include <cctype>

#include "cli/command.h"
#include "cli/output_file.h"
#include "cli/patch_support.h"
#include "cli/tone_support.h"
#include "instrument/patch_out.h"
#include "instrument/sfz_folder.h"

namespace tonarc::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = R"(
tonarc patch-out IMAGE [PATCH...] -o DIR|FILE.sf2 [--keep-alternate] [--force]

Writes patches as instruments for software samplers. PATCH is a number
1-16 or a patch's name; without one, every patch that names a tone of the
disk (and has a name). A disk without such patches gives one instrument
for each main tone, over the whole keyboard.

With -o DIR: NAME.sfz for each patch, and beside them a WAVE file for each
tone they play (16-bit at the tone's rate, its loop and root key in a
sampler chunk), each written once however many patches play it. A region
for each run of keys that plays one tone; a group for each layer, with the
key mode as velocity ranges (V-Sw), crossfades (X-Fade) or a velocity
curve (V-Mix). An alternate loop is unrolled into a forward one unless
--keep-alternate writes it as SFZ's alternate loop. The files take their
names together once every one is whole.

With -o FILE.sf2: one SoundFont 2 file, a preset for each patch (bank 0,
program = patch number - 1), alternate loops unrolled, reverse tones
reversed.

Existing files are replaced only with --force. Keys that name no tone of
the disk are left out, and said on stderr.

  tonarc patch-out strings.img -o strings/
  tonarc patch-out strings.img 3 PIANO -o piano.sf2
)";

// Reads that gave up on bad sectors stop the files before they take their names.
class CliSfzProgress final : public SfzFolderProgress {
 public:
  explicit CliSfzProgress(Disk& disk) : disk_(disk) {}
  std::optional<std::string> beforeNaming() override { return disk_.readProblem(); }

 private:
  Disk& disk_;
};

class PatchOutCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "patch-out", "patches as SFZ or SF2 instruments", kUsage);
    takeImage(*command);
    command->add_option("PATCH", patches_,
                        "patch numbers 1-16 or names (default: every patch in use)");
    command->add_option("-o,--output", output_, "a folder for SFZ files, or a file ending in .sf2")
        ->type_name("DIR|FILE.sf2")
        ->required();
    command->add_flag("--keep-alternate", keepAlternate_, "write alternate loops as SFZ's own");
    takeForce(*command, "replace existing files");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    const bool soundFont = lowered(fs::path(output_).extension().string()) == ".sf2";
    if (soundFont && keepAlternate_) {
      return session.fail("", "--keep-alternate is for SFZ: SF2 has no alternate loop");
    }
    auto disk = openToneDisk(session, image_, DiskUse::Read);
    if (!disk) return kFailed;
    Volume& volume = disk->volume();
    if (auto problem = disk->readProblem(volume.readPatches()))
      return session.fail(image_, *problem);

    std::vector<PatchInstrument> instruments;
    if (patches_.empty()) {
      for (int p : patchesInUse(volume)) instruments.push_back(patchInstrument(volume, p));
      if (instruments.empty()) instruments = toneInstruments(volume);
      if (instruments.empty())
        return session.fail(image_, "no patch names a tone, and no tone is on the disk");
    } else {
      std::vector<int> chosen;
      for (const std::string& query : patches_) {
        PatchLookup found = findPatch(volume, query);
        if (!found.patch) return session.fail(image_, found.problem);
        if (std::find(chosen.begin(), chosen.end(), *found.patch) != chosen.end()) continue;
        chosen.push_back(*found.patch);
        instruments.push_back(patchInstrument(volume, *found.patch));
        if (instruments.back().zones.empty()) {
          return session.fail(
              image_, "patch " + std::to_string(*found.patch + 1) + " names no tone of the disk");
        }
      }
    }
    for (const PatchInstrument& instrument : instruments) {
      for (const std::string& note : instrument.leftOut) {
        session.warn(image_, "patch " + std::to_string(instrument.patch + 1) + " (" +
                                 printable(instrument.name) + "): " + note + ": left out");
      }
    }
    return soundFont ? writeSoundFont(session, *disk, instruments)
                     : writeSfz(session, *disk, instruments);
  }

 private:
  int writeSoundFont(Session& session, Disk& disk,
                     const std::vector<PatchInstrument>& instruments) {
    const fs::path target(output_);
    if (disk.volume().source().isFile(target))
      return session.fail(output_, "is the image being read");
    if (auto problem = checkReplaceable(target, overwrite())) return session.fail(output_, *problem);
    PatchOutProgress quiet;
    auto made = soundFontOf(disk.volume(), instruments, fs::path(image_).stem().string(), quiet);
    if (auto* report = std::get_if<PatchOutReport>(&made))
      return readFailure(session, disk, *report);
    if (auto problem = disk.readProblem()) return session.fail(image_, *problem);
    const std::vector<uint8_t> bytes = soundFontBytes(std::get<SoundFont>(made));
    if (auto problem = writeOutputFile(target, bytes, overwrite()))
      return session.fail(output_, *problem);
    session.note(output_, "written");
    session.out() << printable(output_) << '\n';
    return kSucceeded;
  }

  int writeSfz(Session& session, Disk& disk, std::vector<PatchInstrument> instruments) {
    Volume& volume = disk.volume();
    const SfzExportPlan plan =
        planSfzExport(volume, std::move(instruments),
                      keepAlternate_ ? AlternateLoops::Keep : AlternateLoops::Unroll);
    const fs::path folder(output_);
    std::vector<std::string> names = plan.fileNames();
    std::vector<fs::path> targets;
    for (const std::string& name : names) {
      targets.push_back(folder / name);
      if (volume.source().isFile(targets.back())) {
        return session.fail(targets.back().string(), "is the image being read");
      }
      if (auto problem = checkReplaceable(targets.back(), overwrite())) {
        return session.fail(targets.back().string(), *problem);
      }
    }
    CliSfzProgress progress(disk);
    const SfzFolderReport report = writeSfzFolder(
        volume, plan, folder, fs::path(image_).filename().string(), session.fileOps(), progress);
    using Status = SfzFolderReport::Status;
    switch (report.status) {
      case Status::Written:
        break;
      case Status::FolderFailed:
        return session.fail(folder.string(), report.reason);
      case Status::StagingFailed:
        return session.fail(folder.string(), "cannot write into the folder: " + report.reason);
      case Status::ReadFailed:
        return readFailure(session, disk, report.out);
      case Status::FileFailed:
        return session.fail("", report.out.file->describe());
      case Status::GivenUp:
        return session.fail(image_, report.reason);
      case Status::NamingFailed:
        return session.fail(
            report.naming->target.string(),
            "cannot write: " + report.naming->reason + report.naming->outcome(output_));
    }
    for (const fs::path& target : targets) session.out() << printable(target.string()) << '\n';
    return kSucceeded;
  }

  int readFailure(Session& session, Disk& disk, const PatchOutReport& report) {
    if (auto problem = disk.readProblem(report.outcome)) {
      return session.fail(image_, slotText(disk.volume(), report.slot) + ": " + *problem);
    }
    return session.fail(image_,
                        slotText(disk.volume(), report.slot) + ": " + report.outcome.describe());
  }

  std::vector<std::string> patches_;
  std::string output_;
  bool keepAlternate_ = false;
};

}  // namespace

std::unique_ptr<Command> makePatchOutCommand() { return std::make_unique<PatchOutCommand>(); }

}  // namespace tonarc::cli
