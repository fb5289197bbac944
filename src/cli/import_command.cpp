// tonarc import: sound files to tones, as Ins makes them.

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/tone_support.h"
#include "tones/import.h"
#include "tones/import_plan.h"

namespace tonarc::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = R"(
tonarc import IMAGE FILE... [--bank A|B] [--slot N] [--separate] [--rate 30000|15000]
                            [--keep-samples] [--mix] [--dither] [--cut]
                            [--skip-bad-files]

Does what Ins does with these files chosen in this order: the first file
becomes the main tone in slot N (default: the first free slot), the others
its subtones in the next free slots, their samples one stream from the
first free unit of the bank given (default: the first bank they all fit
in). Any sound file libsndfile reads will do (WAVE, AIFF, FLAC, ...). A tone
file (.ton, any case) beside one of the same name gives the tone its
parameters. --separate makes each file a main tone of its own,
each in the first bank it fits in.

A file recorded at 30 or 15 kHz keeps its samples. One at another rate is
resampled to --rate (default 30000), or with --keep-samples taken as it is
(the tone then plays at another pitch). Resampled sound comes as the
nearest 12-bit word, or with --dither with triangular noise of one step
first. A file of more than one channel gives its first channel, or with
--mix the average of all.

Every file is read and sized before the disk is written. Files that do not
fit the bank are refused, unless --cut keeps what fits of the first that
does not (the files after it are left out). A file that cannot be imported
fails the command unless --skip-bad-files leaves it out. An image file
takes all the tones or none.

  tonarc new strings.img && tonarc import strings.img *.wav --separate
  tonarc import strings.img PIANO.wav PIANO-HI.wav --bank B --slot 5
)";

class BatchImport final : public ImportQuestions {
 public:
  BatchImport(const ImportGroup& group, int bank, RateChoice rate, ChannelChoice channels,
              Rounding rounding, bool cut, std::map<fs::path, std::shared_ptr<SoundFile>>& opened)
      : opened_(opened),
        group_(group),
        bank_(bank),
        rate_(rate),
        channels_(channels),
        rounding_(rounding),
        cut_(cut) {}

  BankChoice chooseBank(const MemoryCount&) override {
    return bank_ == 0 ? BankChoice::A : BankChoice::B;
  }
  std::optional<fs::path> chooseFile(int index) override {
    if (index >= static_cast<int>(group_.files.size())) return std::nullopt;
    return group_.files[static_cast<size_t>(index)];
  }
  RateChoice chooseRate(const fs::path&, const SoundInfo&) override { return rate_; }
  ChannelChoice chooseChannels(const fs::path&, const SoundInfo&) override { return channels_; }
  CutChoice askCut(const ImportEntry& entry, uint64_t) override {
    if (cut_) return CutChoice::Cut;
    tooBig_ = entry.path;
    return CutChoice::Cancel;
  }
  NextChoice askNextOrCreate(int filesChosen) override {
    return filesChosen < static_cast<int>(group_.files.size()) ? NextChoice::Next
                                                               : NextChoice::Create;
  }
  // Every file was read before the import began: one that fails now (or the
  // file a cut was refused for) stops it.
  BadFileChoice askBadFile(const ImportFileProblem&) override { return BadFileChoice::Stop; }
  Rounding rounding() override { return rounding_; }
  // Each file was opened once to size it; the import goes on from there.
  std::shared_ptr<SoundFile> takeOpenedFile(const fs::path& path) override {
    auto it = opened_.find(path);
    if (it == opened_.end()) return nullptr;
    return std::exchange(it->second, nullptr);
  }

  void fileCut(int, const ImportEntry& entry) override { cutFile_ = entry.path; }

  // The file that was cut to fit.
  const std::optional<fs::path>& cutFile() const { return cutFile_; }
  // The file that did not fit, when no cut was allowed.
  const std::optional<fs::path>& tooBig() const { return tooBig_; }

 private:
  std::map<fs::path, std::shared_ptr<SoundFile>>& opened_;
  const ImportGroup& group_;
  int bank_;
  RateChoice rate_;
  ChannelChoice channels_;
  Rounding rounding_;
  bool cut_;
  std::optional<fs::path> tooBig_;
  std::optional<fs::path> cutFile_;
};

class ImportCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "import", "sound files to tones, as Ins", kUsage);
    takeImage(*command);
    command->add_option("FILE", files_, "the sound files, the main tone's first")->required();
    addBankOption(*command, bank_, "the bank of the samples (default: the first they fit in)");
    command->add_option("--slot", slot_, "the main tone's slot (default: the first free one)")
        ->type_name("N")
        ->check(CLI::Range(1, kToneSlots));
    command->add_flag("--separate", separate_, "each file a main tone of its own");
    auto* rate =
        command->add_option("--rate", rate_, "the rate files of another one are resampled to")
            ->type_name("30000|15000")
            ->check(CLI::IsMember({30000, 15000}));
    command
        ->add_flag("--keep-samples", keepSamples_,
                   "take the samples of a file of another rate as they are")
        ->excludes(rate);
    command->add_flag("--mix", mix_, "the average of a file's channels, not its first");
    command->add_flag("--dither", dither_,
                      "dither resampled sound before it is rounded to 12 bits");
    command->add_flag("--cut", cut_, "keep what fits of the file that does not");
    command->add_flag("--skip-bad-files", skipBadFiles_, "leave out files that cannot be imported");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    const RateChoice rate = keepSamples_     ? RateChoice::Keep
                            : rate_ == 15000 ? RateChoice::To15k
                                             : RateChoice::To30k;
    const ChannelChoice channels = mix_ ? ChannelChoice::Mix : ChannelChoice::First;

    // Every file read and sized, as the import will size it, before the disk.
    std::vector<fs::path> files;
    std::vector<uint64_t> sizes;
    std::map<fs::path, std::shared_ptr<SoundFile>> opened;  // kept for the import to write from
    for (const std::string& file : files_) {
      session.note(file, "reading");
      std::shared_ptr<SoundFile> sound;
      auto sized = importedSize(file, rate, channels, &sound);
      if (sound) opened[file] = std::move(sound);
      if (auto* problem = std::get_if<ImportFileProblem>(&sized)) {
        if (!skipBadFiles_)
          return session.fail("", problem->describe() + " (--skip-bad-files leaves it out)");
        session.warn("", problem->describe() + ": left out");
        continue;
      }
      files.push_back(file);
      sizes.push_back(std::get<uint64_t>(sized));
    }
    if (files.empty()) return session.fail(image_, "no file to import");

    auto disk = openToneDisk(session, image_, DiskUse::Write);
    if (!disk) return kFailed;
    Volume& volume = disk->volume();
    if (slot_ && !isFreeSlot(volume, *slot_ - 1)) {
      return session.fail(image_,
                          slotText(volume, *slot_ - 1) + " holds a tone (--slot takes a free one)");
    }
    const int slotsFree = freeSlotCount(volume);
    if (static_cast<int>(files.size()) > slotsFree) {
      return session.fail(image_, std::to_string(files.size()) + " files need " +
                                      std::to_string(files.size()) + " free slots, the disk has " +
                                      std::to_string(slotsFree));
    }
    const std::vector<ImportGroup> groups = groupImport(files, sizes, separate_);
    auto planned = planBanks(groups, volume.memoryCount(), bankNumber(bank_), cut_);
    if (auto* problem = std::get_if<BankProblem>(&planned)) {
      return session.fail(image_, bankProblemText(*problem, groups[problem->group]));
    }
    const std::vector<int>& banks = std::get<std::vector<int>>(planned);

    std::vector<int> made;
    FolderScans folders;  // each folder read once for all the groups' tone files
    for (size_t g = 0; g < groups.size(); ++g) {
      const int slot = g == 0 && slot_ ? *slot_ - 1 : *firstFreeSlot(volume);
      BatchImport questions(groups[g], banks[g], rate, channels,
                            dither_ ? Rounding::Dither : Rounding::Nearest, cut_, opened);
      ImportReport report = importWaveFiles(volume, slot, questions, folders);
      if (int status = failure(session, report, questions); status != kSucceeded) return status;
      for (const ImportedTone& tone : report.tones) made.push_back(tone.slot);
      // A cut used the room up: the files after the one cut were never asked for.
      for (size_t k = report.tones.size(); k < groups[g].files.size(); ++k) {
        session.warn("", groups[g].files[k].string() + ": left out: no room after the cut");
      }
      if (questions.cutFile()) {
        session.warn("", questions.cutFile()->string() + ": cut to " +
                             std::to_string(report.tones.back().samples) +
                             " samples to fit the bank");
      }
    }
    if (auto problem = disk->readProblem()) return session.fail(image_, *problem);
    if (auto problem = disk->commit()) return session.fail(image_, *problem);
    std::sort(made.begin(), made.end());
    printTones(session, volume, made);
    return kSucceeded;
  }

 private:
  // Why a group has no bank, and the way out.
  static std::string bankProblemText(const BankProblem& problem, const ImportGroup& group) {
    using Kind = BankProblem::Kind;
    switch (problem.kind) {
      case Kind::NoFreeUnit: return "no free unit in either bank";
      case Kind::BankFull: return "bank " + bankLetter(*problem.bank) + " is full";
      case Kind::TooBig: break;
    }
    const std::string what = group.files.size() == 1
                                 ? group.files.front().filename().string()
                                 : std::to_string(group.files.size()) + " files";
    std::string message =
        what + " take" + (group.files.size() == 1 ? "s " : " ") +
        (problem.wantedUnits > kUnitsPerBank ? "more than " + std::to_string(kUnitsPerBank)
                                             : std::to_string(problem.wantedUnits)) +
        " units; ";
    if (problem.bank) {
      message += "bank " + bankLetter(*problem.bank) + " has " +
                 std::to_string(*problem.bank == 0 ? problem.freeA : problem.freeB) + " free";
    } else {
      message += "bank A has " + std::to_string(problem.freeA) + " free, bank B " +
                 std::to_string(problem.freeB);
    }
    message += " (--cut keeps what fits";
    if (problem.fitsOtherBank) {
      message += std::string(group.files.size() == 1 ? "; it fits" : "; they fit") + " in bank " +
                 bankLetter(1 - *problem.bank);
    }
    return message + ")";
  }

  int failure(Session& session, const ImportReport& report, const BatchImport& questions) {
    using Status = ImportReport::Status;
    switch (report.status) {
      case Status::Imported:
        return kSucceeded;
      case Status::Cancelled:
        if (questions.tooBig()) {
          return session.fail(
              image_, questions.tooBig()->filename().string() +
                          " does not fit beside the files before it (--cut keeps what fits)");
        }
        break;
      case Status::MemoryFull:
        return session.fail(image_, "no room is left for one sample of the file to cut");
      case Status::BadFile:
        return session.fail("", report.badFile->describe());
      case Status::SlotNotFree:
        return session.fail(image_, "the slot holds a tone");
      case Status::SamplesFailed:
      case Status::CatalogueFailed:
        return session.fail(image_, report.outcome.describe() + ": nothing is imported");
      case Status::NotSoundDisk:
        break;
    }
    return session.fail(image_, "nothing is imported");
  }

  std::vector<std::string> files_;
  std::string bank_;
  std::optional<int> slot_;
  bool separate_ = false;
  int rate_ = 30000;
  bool keepSamples_ = false;
  bool mix_ = false;
  bool dither_ = false;
  bool cut_ = false;
  bool skipBadFiles_ = false;
};

}  // namespace

std::unique_ptr<Command> makeImportCommand() { return std::make_unique<ImportCommand>(); }

}  // namespace tonarc::cli
