// P and Ins of the patch view: the selected patch to the PC as an SFZ
// instrument in a folder of its own below INSTRUMENTS, and the selected
// patch built from sound files of WAVES (or one SFZ file there).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "instrument/patch_in.h"
#include "instrument/patch_instrument.h"
#include "instrument/sfz_folder.h"
#include "shell/commands.h"
#include "terminal/cp437.h"
#include "tones/free_name.h"
#include "tones/patches.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"
#include "volume/volume.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

StatusLine failed(std::string text) { return StatusLine::fitted(std::move(text), Colour::Error); }

// "patch 3 (STRINGS)" as the status line says it.
std::string patchText(const Volume& volume, int patch) {
  std::string name = summarizePatch(volume, patch).name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string text = "Patch " + std::to_string(patch + 1);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

class ScreenSfzProgress final : public SfzFolderProgress {
 public:
  explicit ScreenSfzProgress(Ui& ui) : ui_(ui) {}
  void writingFile(const fs::path& file) override {
    ui_.say("Writing " + cp437FromUtf8(file.filename().string()) + "...");
  }

 private:
  Ui& ui_;
};

}  // namespace

StatusLine putPatchToPc(CommandContext& context) {
  Panel& drive = context.drives.active();
  if (!drive.holdsSoundDisk()) return failed(whyNoSoundDisk(drive));
  Volume& volume = *drive.volume;
  const int number = drive.selectedPatch;
  PatchInstrument instrument = patchInstrument(volume, number);
  if (instrument.zones.empty()) {
    return failed(patchText(volume, number) + " names no tone of the disk: nothing to write.");
  }
  const size_t leftOut = instrument.leftOut.size();
  const SfzExportPlan plan = planSfzExport(volume, {std::move(instrument)}, AlternateLoops::Unroll);
  const fs::path base = workingDirectory(context.home, masks::kInstruments) /
                        fs::path(plan.instruments.front().fileName).stem();
  fs::path folder = base;
  std::vector<fs::path> targets = sfzFolderTargets(plan, folder);
  std::error_code ec;
  for (const fs::path& target : targets) {
    if (fs::is_directory(target, ec)) {
      return failed(context.shownPath(target) + ": is a folder: nothing is written.");
    }
  }
  // The folder is named as its SFZ file, or "-2", "-3" ... after it when
  // the user wants a new name.
  if (std::any_of(targets.begin(), targets.end(), nameTaken)) {
    switch (context.askOverwrite(folder)) {
      case OverwriteChoice::Replace:
        break;
      case OverwriteChoice::NewName: {
        const auto name = freeNumberedName(base.parent_path(), base.filename().string(), {""});
        if (!name) {
          return failed(context.shownPath(base) + ": " + noFreeNameReason() +
                        "; nothing is written.");
        }
        folder = base.parent_path() / *name;
        break;
      }
      case OverwriteChoice::Keep:
        return StatusLine::message(Message::KeyHint);
    }
  }
  ScreenSfzProgress progress(context.ui);
  const std::string diskName =
      drive.imageName.empty() ? std::string("the floppy") : utf8FromCp437(drive.imageName);
  const SfzFolderReport report =
      writeSfzFolder(volume, plan, folder, diskName, context.fileOps, progress);
  const std::string where = context.shownPath(folder);
  using Status = SfzFolderReport::Status;
  switch (report.status) {
    case Status::Written: {
      std::string text = "Wrote " + where + ": " + plan.instruments.front().fileName + " and " +
                         std::to_string(plan.waves.size()) +
                         (plan.waves.size() == 1 ? " WAVE file" : " WAVE files");
      if (leftOut > 0) text += "; keys naming no tone of the disk left out";
      return StatusLine::fitted(cp437FromUtf8(text) + ".");
    }
    case Status::FolderFailed:
      return failed(where + ": " + cp437FromUtf8(report.reason) + ".");
    case Status::StagingFailed:
      return failed(where + ": cannot write into the folder: " + cp437FromUtf8(report.reason) +
                    "; nothing is written.");
    case Status::ReadFailed:
      return failed("Tone " + std::to_string(report.out.slot + 1) + ": " +
                    cp437FromUtf8(report.out.outcome.describe()) + "; nothing is written.");
    case Status::FileFailed: {
      const FileProblem& problem = *report.out.file;
      const char* what =
          problem.step == FileProblem::Step::Create ? "cannot create" : "cannot write";
      return failed(context.shownPath(problem.path) + ": " + what + ": " +
                    cp437FromUtf8(problem.reason) + "; " + where + " is as it was.");
    }
    case Status::GivenUp:
      return failed(cp437FromUtf8(report.reason) + "; nothing is written.");
    case Status::NamingFailed:
      // The folder is said once, at the end, so that the line holds it.
      return failed(cp437FromUtf8(report.naming->target.filename().string()) + ": cannot write: " +
                    cp437FromUtf8(report.naming->reason + report.naming->outcome(where)) + ".");
  }
  return {};
}

namespace {

// The seconds of a shortfall as the status line says them: "2.4".
std::string tenths(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// What the planning asks, as the tone import's dialogs ask it.
class ScreenPatchIn final : public PatchInQuestions {
 public:
  explicit ScreenPatchIn(Ui& ui) : ui_(ui) {}
  FitChoice askFit(const RoomShortfall& shortfall) override {
    const std::string text = std::string(messageText(Message::FileTooBig)) + " The samples take " +
                             tenths(shortfall.secondsNeeded) + " s, " +
                             tenths(shortfall.secondsFree) +
                             " s are free. Cut cuts each to a length that fits.";
    return ask(ui_, Choice::CutOrCancelSound, fitToCells(text, kScreenCols - 1)) == Answer::Left
               ? FitChoice::Fit
               : FitChoice::Cancel;
  }
  void readingFile(std::string_view name) override {
    ui_.say(std::string(messageText(Message::WritingSounds)) + " " +
            fitToCells(cp437FromUtf8(name), 40, Shortening::KeepBothEnds));
    ui_.present();
  }

 private:
  Ui& ui_;
};

bool isSfz(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".SFZ";
}

// The files the patch is built from: sound files picked one by one until
// Esc, or one SFZ file. Empty when none was picked.
std::vector<fs::path> chooseSources(CommandContext& context) {
  Ui& ui = context.ui;
  const FileList files = listFiles(context.home, masks::kPatchSources);
  std::vector<fs::path> chosen;
  std::string lastPick;
  for (;;) {
    ui.say(chosen.empty()
               ? std::string("Choose the sound files, or one .sfz file; Esc ends.")
               : std::to_string(chosen.size()) + " chosen. Choose another sound file; Esc ends.");
    ui.video.cursor = at(5, 1);
    std::optional<ChosenFile> pick = chooseFile(ui, files, {}, lastPick);
    if (!pick) return chosen;
    lastPick = pick->name;
    if (isSfz(pick->path)) {
      // An SFZ file names its own samples: it is the whole multisample.
      if (chosen.empty()) return {pick->path};
      continue;
    }
    if (std::find(chosen.begin(), chosen.end(), pick->path) == chosen.end())
      chosen.push_back(pick->path);
  }
}

}  // namespace

StatusLine insertPatch(CommandContext& context) {
  Panel& drive = context.drives.active();
  if (!drive.holdsSoundDisk()) return failed(whyNoSoundDisk(drive));
  Volume& volume = *drive.volume;
  Ui& ui = context.ui;
  const int number = drive.selectedPatch;
  const std::vector<int> used = patchesInUse(volume);
  if (std::find(used.begin(), used.end(), number) != used.end()) {
    const std::string question =
        patchText(volume, number) + " is in use: build it anew? Its tones stay.";
    if (ask(ui, Choice::GoOnOrStop, fitToCells(question, kScreenCols - 1)) != Answer::Left) {
      return StatusLine::message(Message::KeyHint);
    }
  }
  PatchInOptions options;
  options.patch = number;
  ui.showMessage(Message::SelectBank);
  const Answer bank = ask(ui, Choice::RamAorB);
  if (bank == Answer::Escape) return StatusLine::message(Message::KeyHint);
  options.firstBank = bank == Answer::Left ? 0 : 1;

  const std::vector<fs::path> files = chooseSources(context);
  if (files.empty()) return StatusLine::message(Message::KeyHint);
  auto read = readMultisample(files);
  if (auto* problem = std::get_if<MultisampleProblem>(&read)) {
    return failed(cp437FromUtf8(problem->message) + "; nothing is written.");
  }
  const Multisample& multisample = std::get<Multisample>(read);

  const auto otherRate = std::count_if(
      multisample.tones.begin(), multisample.tones.end(), [](const MultisampleTone& tone) {
        return tone.info.sampleRate != 30000 && tone.info.sampleRate != 15000;
      });
  if (otherRate > 0) {
    const std::string question =
        std::to_string(otherRate) + (otherRate == 1 ? " file is" : " files are") +
        " at a rate no tone has: resample, or keep the samples?";
    switch (runChoiceDialog(ui, Choice::ResampleOrKeep, fitToCells(question, kScreenCols - 1))) {
      case 1:
        options.rate = 30000;
        break;
      case 2:
        options.rate = 15000;
        break;
      case 3:
        options.resampling = Resampling::KeepSamples;
        break;
      default:
        return StatusLine::message(Message::KeyHint);
    }
  }
  const bool channels =
      std::any_of(multisample.tones.begin(), multisample.tones.end(),
                  [](const MultisampleTone& tone) { return tone.info.channels > 1; });
  if (channels) {
    switch (ask(ui, Choice::FirstOrMix,
                "Files of more than one channel: take the first one, or a mix of all?")) {
      case Answer::Left:
        options.channels = ChannelUse::First;
        break;
      case Answer::Right:
        options.channels = ChannelUse::Mix;
        break;
      case Answer::Escape:
        return StatusLine::message(Message::KeyHint);
    }
  }
  options.name = cp437FromUtf8(multisample.name);
  if (options.name.size() > 12) options.name.resize(12);

  ScreenPatchIn questions(ui);
  auto planned = planPatchIn(volume, multisample, options, questions);
  if (auto* problem = std::get_if<PatchInProblem>(&planned)) {
    if (problem->kind == PatchInProblem::Kind::NoRoom)
      return StatusLine::message(Message::UserAbort);
    return failed(cp437FromUtf8(problem->describe()) + ": nothing is written.");
  }
  const PatchInPlan& plan = std::get<PatchInPlan>(planned);
  const PatchInReport report = writePatchIn(volume, plan, questions);
  if (!report.done()) {
    return failed(cp437FromUtf8(report.outcome.describe()) + ": nothing is written.");
  }
  std::vector<int> slots;
  for (const PlannedTone& tone : plan.tones) slots.push_back(tone.slot + 1);
  std::sort(slots.begin(), slots.end());
  std::string text = patchText(volume, number) + (slots.size() == 1 ? ": built of tone " : ": built of tones ");
  for (size_t k = 0; k < slots.size(); ++k) text += (k ? ", " : "") + std::to_string(slots[k]);
  if (plan.cutSeconds) text += "; cut to " + tenths(*plan.cutSeconds) + " s";
  return StatusLine::fitted(text + ".");
}

}  // namespace tonarc
