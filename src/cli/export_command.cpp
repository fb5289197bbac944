// tonarc export: tones to WAVE files and tone files, as P writes them.

#include <algorithm>
#include <cctype>
#include <map>

#include "cli/command.h"
#include "cli/output_file.h"
#include "cli/tone_support.h"
#include "terminal/cp437.h"
#include "tones/export.h"
#include "wave/tone_file.h"

namespace tonarc::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = R"(
tonarc export IMAGE [TONE...] [-o DIR | -o FILE.wav] [--whole-area] [--force]

Writes each tone as P does: NAME.wav, its samples with the loop in a sampler
chunk, and NAME.ton, the parameters of its main tone, NAME made from the
tone's name. A tone gives its own range, from its start to its end: what
plays (P's Tone). With --whole-area a main tone gives its whole sample area
instead, its subtones' samples and the rest of its last unit with it (P's
All); a subtone always gives its own range. Without TONE every used slot is
exported. The files go into DIR (default: the current directory; made if
missing). One tone and an -o ending in .wav write that file and the tone
file beside it (one.wav and one.ton). Existing files are replaced only with
--force. Two tones that would give files of one name are refused. The files
take their names together once every one is whole, so a failing export
leaves DIR as it was.

  tonarc export strings.img -o strings/
  tonarc export strings.img PIANO 7 --whole-area --force
  tonarc export strings.img 1 -o piano.wav
)";

class BatchExport final : public ExportQuestions {
 public:
  explicit BatchExport(bool wholeArea) : wholeArea_(wholeArea) {}
  ExtentChoice chooseExtent() override {
    return wholeArea_ ? ExtentChoice::All : ExtentChoice::ThisTone;
  }
  // Checked before the export began: the files are made in a folder of their own.
  OverwriteChoice askOverwrite(const fs::path&) override { return OverwriteChoice::Keep; }

 private:
  bool wholeArea_;
};

class ExportCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "export", "tones to WAVE files and tone files, as P", kUsage);
    takeImage(*command);
    command->add_option("TONE", tones_,
                        "slot numbers 1-32 or tone names (default: every used slot)");
    command
        ->add_option("-o,--output", directory_,
                     "the folder of the files (default: the current one), or the WAVE file of "
                     "one tone")
        ->type_name("DIR|FILE.wav");
    command->add_flag("--whole-area", wholeArea_,
                      "a main tone's whole sample area, its subtones' samples with it, as P's All");
    // The default now; kept so that older scripts still run.
    command->add_flag("--part", part_, "a main tone's own range only (the default)")->group("");
    takeForce(*command, "replace existing files");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    if (part_ && wholeArea_) {
      session.err() << "tonarc: --part and --whole-area ask for two ranges: give one (try "
                       "'tonarc export --help')\n";
      return kUsageError;
    }
    auto disk = openToneDisk(session, image_, DiskUse::Read);
    if (!disk) return kFailed;
    Volume& volume = disk->volume();
    std::vector<int> slots;
    if (tones_.empty()) {
      for (const ToneEntry& tone : listTones(volume).tones) {
        // No samples of such a tone are on the disk: there is nothing to export.
        if (tone.bank > 1) {
          session.warn(image_, slotText(volume, tone.slot) + " passed over: " + tone.damage);
          continue;
        }
        slots.push_back(tone.slot);
      }
      if (slots.empty()) return session.fail(image_, "no tones to export");
    } else {
      auto found = usedToneSlots(session, *disk, tones_);
      if (!found) return kFailed;
      slots = *found;
      for (int slot : slots) {
        if (toneIn(volume, slot).entry.bank > 1) {
          return session.fail(image_, slotText(volume, slot) + " holds no tone of bank A or B (" +
                                          toneEntry(volume, slot)->damage + ")");
        }
      }
    }

    // One tone into a WAVE file of the user's name, or tones into a folder.
    const bool oneFile = namesWaveFile(directory_);
    if (oneFile && slots.size() != 1) {
      session.err() << "tonarc: -o " << printable(directory_) << " names one WAVE file, and "
                    << slots.size()
                    << " tones are exported: give one TONE, or a folder (try 'tonarc "
                       "export --help')\n";
      return kUsageError;
    }
    const fs::path folder = oneFile              ? fs::path(directory_).parent_path()
                            : directory_.empty() ? fs::path(".")
                                                 : fs::path(directory_);
    // As the user gave them: "PIANO.wav" in the current folder.
    auto place = [&](const std::string& name) {
      if (oneFile) {
        fs::path file(directory_);
        return name.ends_with(".ton") ? file.replace_extension(".ton") : file;
      }
      return directory_.empty() ? fs::path(name) : folder / name;
    };

    // Every file name, before the first file is written.
    std::vector<std::string> names;
    std::vector<fs::path> targets;
    std::map<std::string, int> takenBy;  // a name in lower case: some file systems ignore case
    for (int slot : slots) {
      const std::string base = utf8FromCp437(exportBaseName(volume.tone(slot).entry.name));
      for (const char* extension : {".wav", ".ton"}) {
        const std::string name = base + extension;
        auto [at, fresh] = takenBy.emplace(lowered(name), slot);
        if (!fresh) {
          return session.fail(image_, "slots " + std::to_string(at->second + 1) + " and " +
                                          std::to_string(slot + 1) + " both export as " + name +
                                          ": export them one at a time into different folders");
        }
        names.push_back(name);
        targets.push_back(place(name));
        if (volume.source().isFile(targets.back())) {
          return session.fail(targets.back().string(), "is the image being read");
        }
        if (auto problem = checkReplaceable(targets.back(), overwrite())) {
          return session.fail(targets.back().string(), *problem);
        }
      }
    }
    // A failed export takes away the folders it made, so nothing of it is left.
    const fs::path madeIn = folder.empty() ? fs::path(".") : folder;
    auto made = makeOutputFolder(madeIn);
    if (auto* error = std::get_if<std::string>(&made)) return session.fail(madeIn.string(), *error);
    const fs::path madeFrom = std::get<fs::path>(made);
    std::error_code ec;
    const int status = exportInto(session, *disk, slots, madeIn, names, targets);
    if (status != kSucceeded && !madeFrom.empty()) fs::remove_all(madeFrom, ec);
    return status;
  }

 private:
  // "-o one.wav" (in any case) names the WAVE file itself.
  static bool namesWaveFile(const std::string& output) {
    return output.size() > 4 && lowered(output.substr(output.size() - 4)) == ".wav";
  }

  int exportInto(Session& session, Disk& disk, const std::vector<int>& slots,
                 const fs::path& folder, const std::vector<std::string>& names,
                 const std::vector<fs::path>& targets) {
    auto staging = StagingFolder::create(folder);
    if (auto* error = std::get_if<std::string>(&staging)) {
      return session.fail(folder.string(), "cannot write into the folder: " + *error);
    }
    StagingFolder& stage = std::get<StagingFolder>(staging);
    Volume& volume = disk.volume();
    BatchExport questions(wholeArea_);
    for (int slot : slots) {
      // The staging folder's names are never kept: publish() flushes the
      // files' bytes, then the folder they take their names in, once for all
      // of them.
      ExportReport report =
          exportToneFiles(volume, slot, stage.path(), questions, FolderSync::Staged);
      using Status = ExportReport::Status;
      switch (report.status) {
        case Status::Exported:
          break;
        case Status::Cancelled:
          return session.fail(image_, report.outcome.describe());
        case Status::FileFailed: {
          const FileProblem& problem = report.wave ? *report.wave : *report.toneFile;
          // The staged file by the name it was to have.
          FileProblem shown = problem;
          const std::string staged = problem.path.filename().string();
          for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == staged) shown.path = targets[i];
          }
          return session.fail("", shown.describe());
        }
        case Status::NotSoundDisk:
        case Status::NoTone:
          return session.fail(image_, slotText(volume, slot) + " holds no tone of bank A or B");
      }
      // A block that did not read is silence in the file: only on request.
      if (auto problem = disk.readProblem()) return session.fail(image_, *problem);
    }
    if (auto failed = stage.publish(names, targets, session.fileOps())) {
      const std::string shown = directory_.empty() || (namesWaveFile(directory_) && folder == ".")
                                    ? "the current folder"
                                    : folder.string();
      return session.fail(failed->target.string(),
                          "cannot write: " + failed->reason + failed->outcome(shown));
    }
    return kSucceeded;
  }

  std::vector<std::string> tones_;
  std::string directory_;
  bool wholeArea_ = false;
  bool part_ = false;
};

}  // namespace

std::unique_ptr<Command> makeExportCommand() { return std::make_unique<ExportCommand>(); }

}  // namespace tonarc::cli
