// tonarc copy: tones with their samples from one disk to another, as C.

#include <algorithm>

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/tone_support.h"
#include "tones/copy.h"
#include "volume/tone_record.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc copy SOURCE TONE... TARGET [--bank A|B] [--part START END] [--cut]

Copies each tone of SOURCE, with its samples, into the first free slot of
TARGET and the first free units of a bank there, as C does. A main tone
comes whole with its subtones (C's All), which take the next free slots; a
subtone brings the range it plays. --part START END copies only the samples
from address START to END of one tone (the addresses show and list give;
C's Tone is --part with the tone's own start and end). The bank is the one
given, else the first one the tone fits in. A tone too big for the bank is
refused unless --cut keeps what fits. SOURCE is only read; TARGET takes all
the copies or, when one fails, none of them (an image file; a floppy keeps
the copies made before the failure).

  tonarc copy library.img PIANO STRINGS new.img
  tonarc copy library.img 5 new.img --bank B --part 0 24576
)";

class BatchCopy final : public CopyQuestions {
 public:
  BatchCopy(std::optional<int> bank, bool part, bool cut) : bank_(bank), part_(part), cut_(cut) {}

  // Before each tone: the units it takes.
  void prepare(int unitsWanted, std::string tone) {
    wanted_ = unitsWanted;
    tone_ = std::move(tone);
    refusal_.clear();
  }
  const std::string& refusal() const { return refusal_; }

  ExtentChoice chooseExtent() override {
    return part_ ? ExtentChoice::ThisTone : ExtentChoice::All;
  }
  BankChoice chooseBank(const MemoryCount& target) override {
    chosen_ = pick(target);
    return chosen_ == 0 ? BankChoice::A : BankChoice::B;
  }
  CutChoice askCut(int unitsWanted, int unitsFree) override {
    if (cut_) return CutChoice::Cut;
    // Not asked for a bank when only one had room.
    const int into = memory_.freeA == 0 ? 1 : memory_.freeB == 0 ? 0 : chosen_;
    const int other = 1 - into;
    const int otherFree = other == 0 ? memory_.freeA : memory_.freeB;
    refusal_ = tone_ + " takes " + std::to_string(unitsWanted) + " units, bank " +
               bankLetter(into) + " has " + std::to_string(unitsFree) + " free";
    if (!bank_) refusal_ += ", bank " + bankLetter(other) + " " + std::to_string(otherFree);
    refusal_ += " (--cut keeps what fits";
    if (bank_ && otherFree >= unitsWanted) refusal_ += "; it fits in bank " + bankLetter(other);
    refusal_ += ")";
    return CutChoice::Cancel;
  }
  void setMemory(const MemoryCount& memory) { memory_ = memory; }

 private:
  std::optional<int> bank_;
  bool part_;
  bool cut_;
  int wanted_ = 0;
  std::string tone_;
  int pick(const MemoryCount& target) const {
    if (bank_) return *bank_;
    if (wanted_ <= target.freeA) return 0;
    if (wanted_ <= target.freeB) return 1;
    // Too big for both: the roomier bank, where a cut keeps the most.
    return target.freeB > target.freeA ? 1 : 0;
  }

  std::string refusal_;
  MemoryCount memory_;
  int chosen_ = 0;
};

int subtonesOf(const Volume& volume, int slot) {
  const ToneDirectoryEntry& main = toneIn(volume, slot).entry;
  int count = 0;
  for (int s = 0; s < kToneSlots; ++s) {
    const ToneDirectoryEntry& e = toneIn(volume, s).entry;
    count += s != slot && !isFreeSlot(volume, s) && e.subtone == 1 && e.mainTone == main.mainTone &&
             e.bank == main.bank;
  }
  return count;
}

class CopyCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "copy", "tones with their samples to another disk, as C", kUsage);
    command
        ->add_option("SOURCE TONE... TARGET", args_,
                     "the disk to copy from, its tones, the disk to copy to")
        ->required()
        ->expected(3, -1)
        ->type_name("");
    addBankOption(*command, bank_,
                  "the bank of TARGET the samples go to (default: the first they fit in)");
    command->add_option("--part", part_, "only the samples from address START to END of the tone")
        ->expected(2)
        ->type_name("START END");
    command->add_flag("--cut", cut_, "keep what fits of a tone too big for the bank");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    const std::string sourcePath = args_.front();
    const std::string targetPath = args_.back();
    const std::vector<std::string> tones(args_.begin() + 1, args_.end() - 1);
    if (!part_.empty() && tones.size() > 1) {
      session.err() << "tonarc: --part takes one TONE (try 'tonarc copy --help')\n";
      return kUsageError;
    }
    if (!part_.empty() && part_[1] <= part_[0]) {
      return session.fail(sourcePath, "--part " + std::to_string(part_[0]) + " " +
                                          std::to_string(part_[1]) + ": END must lie above START");
    }
    auto source = openToneDisk(session, sourcePath, DiskUse::Read);
    if (!source) return kFailed;
    auto slots = usedToneSlots(session, *source, tones);
    if (!slots) return kFailed;
    if (sourcePath == targetPath || source->volume().source().isFile(targetPath)) {
      return session.fail(targetPath, "is SOURCE itself: tones are copied to another disk");
    }
    auto target = openToneDisk(session, targetPath, DiskUse::Write);
    if (!target) return kFailed;
    Volume& from = source->volume();
    Volume& to = target->volume();
    const std::optional<int> bank = bankNumber(bank_);

    std::vector<int> madeSlots;
    BatchCopy questions(bank, !part_.empty(), cut_);
    for (int slot : *slots) {
      const std::string which = slotText(from, slot);
      CopyReport chosen = chooseCopyMode(from, slot, questions);
      if (!chosen.done()) return session.fail(sourcePath, which + " holds no tone");
      if (!part_.empty()) {
        // The range given stands in for the tone's own, in the source's
        // buffers only: the source is never written.
        from.tone(slot).start.set(part_[0]);
        from.tone(slot).end.set(part_[1]);
      }
      const CopyPlan plan = planCopy(from.tone(slot), chosen.mode);
      const MemoryCount memory = to.memoryCount();
      if (bank && (*bank == 0 ? memory.freeA : memory.freeB) == 0) {
        return session.fail(targetPath, "bank " + bankLetter(*bank) + " is full");
      }
      const int slotsWanted = 1 + (chosen.mode == CopyMode::Whole ? subtonesOf(from, slot) : 0);
      const int slotsFree = freeSlotCount(to);
      if (slotsFree < slotsWanted) {
        return session.fail(targetPath, which + (slotsWanted > 1 ? " with its subtones" : "") +
                                            " needs " + std::to_string(slotsWanted) +
                                            (slotsWanted > 1 ? " free slots" : " free slot") +
                                            ", the disk has " + std::to_string(slotsFree));
      }
      std::vector<bool> wasFree(kToneSlots);
      for (int s = 0; s < kToneSlots; ++s) wasFree[s] = isFreeSlot(to, s);
      questions.prepare(plan.unitCount, which);
      questions.setMemory(memory);
      CopyReport report = copyToneSlot(from, slot, chosen.mode, to, *firstFreeSlot(to), questions);
      if (int status = failure(session, report, questions, *source, *target, which);
          status != kSucceeded) {
        return status;
      }
      if (report.subtonesPlaced < slotsWanted - 1) {
        return session.fail(targetPath, which + ": only " + std::to_string(report.subtonesPlaced) +
                                            " of its " + std::to_string(slotsWanted - 1) +
                                            " subtones found a free slot");
      }
      for (int s = 0; s < kToneSlots; ++s) {
        if (wasFree[s] && !isFreeSlot(to, s)) madeSlots.push_back(s);
      }
      if (report.cut)
        session.warn(targetPath,
                     which + " cut to " + std::to_string(report.plan.unitCount) + " units");
    }
    if (auto problem = target->commit()) return session.fail(targetPath, *problem);
    std::sort(madeSlots.begin(), madeSlots.end());
    printTones(session, to, madeSlots);
    return kSucceeded;
  }

 private:
  int failure(Session& session, const CopyReport& report, const BatchCopy& questions, Disk& source,
              Disk& target, const std::string& which) {
    using Status = CopyReport::Status;
    switch (report.status) {
      case Status::Copied:
        // A block read as silence is no copy to report as done.
        if (auto problem = source.readProblem()) return session.fail(source.name(), *problem);
        return kSucceeded;
      case Status::EmptyRange:
        return session.fail(source.name(), which + ": its end does not lie above its start");
      case Status::NoSampleData:
        return session.fail(source.name(), which + ": none of its samples lies inside its bank");
      case Status::MemoryFull:
        return session.fail(target.name(), "no free unit in either bank");
      case Status::Cancelled:
        return session.fail(target.name(), questions.refusal());
      case Status::SamplesFailed:
        // The outcome is a read of the source or a write of the target.
        if (auto problem = source.readProblem()) {
          return session.fail(source.name(), *problem + ": " + which + " is not copied");
        }
        return session.fail(target.name(),
                            report.outcome.describe() + ": " + which + " is not copied");
      case Status::CatalogueFailed:
        return session.fail(target.name(),
                            report.outcome.describe() + ": " + which + " is not copied");
      case Status::NoTone:
      case Status::NotSoundDisk:
      case Status::TargetSlotNotFree:
        break;
    }
    return session.fail(target.name(), which + " is not copied");
  }

  std::vector<std::string> args_;
  std::string bank_;
  std::vector<uint32_t> part_;
  bool cut_ = false;
};

}  // namespace

std::unique_ptr<Command> makeCopyCommand() { return std::make_unique<CopyCommand>(); }

}  // namespace tonarc::cli
