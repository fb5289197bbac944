// tonarc patch-in: a multisample becomes tones and a patch that maps them.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "cli/command.h"
#include "cli/patch_support.h"
#include "cli/tone_support.h"
#include "instrument/patch_in.h"
#include "instrument/patch_instrument.h"
#include "terminal/cp437.h"

namespace tonarc::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = R"(
tonarc patch-in IMAGE PATCH FILE... [--name NAME] [--rate 30000|15000]
                                    [--max-seconds S] [--fit] [--mix]

Builds patch PATCH (1-16, or a patch's name; a name no patch has takes the
first patch not in use) from a multisample. FILE... are sound files, each
one tone: its root key from the file's instrument data (a WAVE file's
sampler chunk, an AIFF file's base note), or else from a note name at the
end of its name (PIANO-C4.wav, Bass_F#1.aif, pad a#3.flac, 60.wav; C4 is
key 60). Keys between two roots play the nearer root's tone (the higher
one on a tie); keys outside play the nearest. Or FILE is one .sfz file:
its regions give the samples, roots, key ranges and loops, and up to two
velocity layers, which become the patch's two layers in V-Sw mode.

The samples are imported as tones as import does (a file at 30 or 15 kHz
keeps its samples, one at another rate is resampled to --rate; the first
channel, or with --mix the average of all; loops kept; each tone's
origTone its root) into the free slots and units of the banks. The patch
gets the name (--name, else the files' common name or the SFZ file's), the
zones, key mode Normal (or V-Sw) and the instrument's defaults for its
other fields.

When the samples do not fit, the command fails saying the seconds needed
and free. --rate 15000 halves what they take; --max-seconds S cuts each
sample after S seconds (its loop kept where it begins before the cut);
--fit cuts them all to the longest length that fits. Everything is
checked before the first write; an image takes all of it or none.

  tonarc patch-in strings.img 1 PIANO-*.wav
  tonarc patch-in strings.img PAD pad.sfz --fit
)";

class BatchPatchIn final : public PatchInQuestions {
 public:
  explicit BatchPatchIn(bool fit) : fit_(fit) {}
  FitChoice askFit(const RoomShortfall&) override {
    return fit_ ? FitChoice::Fit : FitChoice::Cancel;
  }

 private:
  bool fit_;
};

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

class PatchInCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "patch-in", "a multisample to tones and a patch", kUsage);
    takeImage(*command);
    command->add_option("PATCH", patch_, "the patch: a number 1-16 or a name")->required();
    command->add_option("FILE", files_, "sound files named by note, or one .sfz file")->required();
    command->add_option("--name", name_, "the patch's name (12 characters)");
    command->add_option("--rate", rate_, "the rate files of another one are resampled to")
        ->type_name("30000|15000")
        ->check(CLI::IsMember({30000, 15000}));
    command->add_option("--max-seconds", maxSeconds_, "cut each sample after S seconds")
        ->type_name("S")
        ->check(CLI::PositiveNumber);
    command->add_flag("--fit", fit_, "cut every sample to the longest length that fits");
    command->add_flag("--mix", mix_, "the average of a file's channels, not its first");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    std::vector<fs::path> files(files_.begin(), files_.end());
    for (const std::string& file : files_) session.note(file, "reading");
    auto read = readMultisample(files);
    if (auto* problem = std::get_if<MultisampleProblem>(&read))
      return session.fail("", problem->message);
    const Multisample& multisample = std::get<Multisample>(read);
    for (const std::string& note : multisample.notes) session.warn("", note);

    auto disk = openToneDisk(session, image_, DiskUse::Write);
    if (!disk) return kFailed;
    Volume& volume = disk->volume();
    if (auto problem = disk->readProblem(volume.readPatches()))
      return session.fail(image_, *problem);

    std::string name = name_;
    PatchLookup found = findPatch(volume, patch_);
    if (!found.patch) {
      const bool isNumber =
          !patch_.empty() && std::all_of(patch_.begin(), patch_.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
          });
      const std::vector<int> used = patchesInUse(volume);
      if (isNumber || found.problem.starts_with("the name"))
        return session.fail(image_, found.problem);
      for (int p = 0; p < kPatchCount && !found.patch; ++p) {
        if (std::find(used.begin(), used.end(), p) == used.end()) found.patch = p;
      }
      if (!found.patch)
        return session.fail(image_, "every patch is in use: give the number of one to replace");
      if (name.empty()) name = patch_;
    }
    if (name.empty()) name = multisample.name;
    std::string stored = cp437FromUtf8(name);
    if (stored.size() > 12) {
      session.warn("", "the name \"" + printable(name) + "\" is cut to 12 characters");
      stored.resize(12);
    }

    PatchInOptions options;
    options.patch = *found.patch;
    options.name = stored;
    options.rate = static_cast<uint32_t>(rate_);
    options.channels = mix_ ? ChannelUse::Mix : ChannelUse::First;
    options.maxSeconds = maxSeconds_;
    BatchPatchIn questions(fit_);
    auto planned = planPatchIn(volume, multisample, options, questions);
    if (auto* problem = std::get_if<PatchInProblem>(&planned)) {
      std::string message = problem->describe();
      if (problem->kind == PatchInProblem::Kind::NoRoom) {
        message += " (";
        if (rate_ != 15000) message += "--rate 15000, ";
        message += "--max-seconds S or --fit make them fit)";
      }
      return session.fail(image_, message + ": nothing is written");
    }
    const PatchInPlan& plan = std::get<PatchInPlan>(planned);
    const std::string replaced = shownPatchName(volume.patchArea[plan.patch]);
    const std::vector<int> used = patchesInUse(volume);
    if (std::find(used.begin(), used.end(), plan.patch) != used.end()) {
      session.warn(image_, "patch " + std::to_string(plan.patch + 1) + " (" + printable(replaced) +
                               ") is replaced; its tones stay");
    }
    const PatchInReport report = writePatchIn(volume, plan, questions);
    if (!report.done())
      return session.fail(image_, report.outcome.describe() + ": nothing is written");
    if (auto problem = disk->readProblem()) return session.fail(image_, *problem);
    if (auto problem = disk->commit()) return session.fail(image_, *problem);

    if (plan.cutSeconds) {
      int cut = 0;
      for (const PlannedTone& t : plan.tones) cut += t.cut;
      if (cut > 0) {
        session.warn(image_, std::to_string(cut) + " of " + std::to_string(plan.tones.size()) +
                                 " samples cut to " + secondsText(*plan.cutSeconds) + " s");
      }
    }
    std::vector<int> slots;
    for (const PlannedTone& t : plan.tones) slots.push_back(t.slot);
    std::sort(slots.begin(), slots.end());
    session.out() << "patch " << plan.patch + 1 << ": " << printable(utf8FromCp437(stored)) << '\n';
    printTones(session, volume, slots);
    return kSucceeded;
  }

 private:
  std::string patch_;
  std::vector<std::string> files_;
  std::string name_;
  int rate_ = 30000;
  std::optional<double> maxSeconds_;
  bool fit_ = false;
  bool mix_ = false;
};

}  // namespace

std::unique_ptr<Command> makePatchInCommand() { return std::make_unique<PatchInCommand>(); }

}  // namespace tonarc::cli
