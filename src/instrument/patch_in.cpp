#include "instrument/patch_in.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "tones/catalogue_commit.h"
#include "tones/listing.h"

namespace tonarc {

namespace {

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::floor(s * 10 + 1e-9) / 10);
  return text;
}

ImportOptions optionsFor(const SoundInfo& info, const PatchInOptions& options) {
  ImportOptions import;
  import.channels = options.channels;
  if (options.resampling == Resampling::ToToneRate && info.sampleRate != 15000 &&
      info.sampleRate != options.rate) {
    import.resampling = Resampling::ToToneRate;
    import.toneRate = options.rate;
  }
  return import;
}

// The bytes of `seconds` at `rate`: at least one sample.
uint64_t bytesOfSeconds(double secondsKept, uint32_t rate) {
  return 2 * std::max<uint64_t>(1, static_cast<uint64_t>(std::floor(secondsKept * rate + 1e-9)));
}

// The bank of each size, biggest first into the first bank it fits in,
// `firstBank` tried first; none when one fits in neither.
std::optional<std::vector<int>> banksFor(const std::vector<uint64_t>& sizes,
                                         const MemoryCount& memory, int firstBank) {
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  std::array<ImportBudget, 2> budgets = {ImportBudget(uint64_t{kPcmUnitBytes} * memory.freeA),
                                         ImportBudget(uint64_t{kPcmUnitBytes} * memory.freeB)};
  std::vector<int> banks(sizes.size(), -1);
  for (size_t i : order) {
    for (int bank : {firstBank, 1 - firstBank}) {
      if (budgets[bank].fits(sizes[i])) {
        budgets[bank].add(sizes[i]);
        banks[i] = bank;
        break;
      }
    }
    if (banks[i] < 0) return std::nullopt;
  }
  return banks;
}

std::vector<uint64_t> sizesCutTo(const std::vector<PlannedTone>& tones, std::optional<double> cut) {
  std::vector<uint64_t> sizes;
  for (const PlannedTone& t : tones) {
    uint64_t size = t.sizing.size;
    if (cut) size = std::min(size, bytesOfSeconds(*cut, t.sizing.rate));
    sizes.push_back(size);
  }
  return sizes;
}

uint8_t fineTuneSteps(double cents) {
  const long steps = std::clamp(std::lround(cents * 64.0 / 50.0), -63L, 63L);
  return static_cast<uint8_t>(static_cast<int8_t>(steps));
}

uint8_t levelOf(double db) {
  return static_cast<uint8_t>(std::clamp(std::lround(127.0 * std::pow(10.0, db / 20.0)), 0L, 127L));
}

}  // namespace

std::string PatchInProblem::describe() const {
  switch (kind) {
    case Kind::NotSoundDisk:
      return "not a W-30 or S-550 Sound & Song disk";
    case Kind::TooManyTones:
      return std::to_string(shortfall.slotsNeeded) + " tones need " +
             std::to_string(shortfall.slotsNeeded) + " free slots, the disk has " +
             std::to_string(shortfall.slotsFree);
    case Kind::NoRoom:
      if (shortfall.secondsNeeded > shortfall.secondsFree) {
        return "the samples need " + seconds(shortfall.secondsNeeded) + " s of sample memory, " +
               seconds(shortfall.secondsFree) + " s are free";
      }
      return "the samples need " + seconds(shortfall.secondsNeeded) + " s of sample memory, " +
             seconds(shortfall.secondsFree) +
             " s are free, but not in one piece for each: bank A has " +
             seconds(shortfall.secondsFreeA) + " s, bank B " + seconds(shortfall.secondsFreeB) +
             " s, the longest sample needs " + seconds(shortfall.longestSeconds) + " s";
    case Kind::NothingFits:
      return "not even a moment of each sample fits: " + seconds(shortfall.secondsFree) +
             " s of sample memory are free";
  }
  return "";
}

PatchRecord patchRecordFor(const PatchRecord& base, const std::string& name, PatchKeyMode mode,
                           uint8_t threshold, const PatchLayer& layer1, const PatchLayer& layer2) {
  PatchRecord record = base;
  record.name.fill(' ');
  std::copy_n(name.begin(), std::min(name.size(), record.name.size()), record.name.begin());
  // The defaults of a patch the instrument makes: bend range 2, no
  // aftertouch, no octave shift (stored as 2), full level, no detune.
  record.bendRange = 2;
  record.aftertouchSense = 0;
  record.keyMode = static_cast<uint8_t>(mode);
  record.velocitySwitchThreshold = threshold;
  record.layers = {layer1, layer2};
  record.copySource = 0;
  record.octaveShift = 2;
  record.level = 127;
  record.detune = 0;
  record.velocityMixRatio = 0;
  record.aftertouchAssign = 0;
  record.keyAssign = 0;
  record.outputAssign = 0;
  return record;
}

std::variant<PatchInPlan, PatchInProblem> planPatchIn(const Volume& volume,
                                                      const Multisample& multisample,
                                                      const PatchInOptions& options,
                                                      PatchInQuestions& questions) {
  using Kind = PatchInProblem::Kind;
  if (!volume.holdsSoundDisk()) return PatchInProblem{Kind::NotSoundDisk, {}};
  std::vector<int> freeSlots;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    if (isFreeSlot(volume, slot)) freeSlots.push_back(slot);
  }
  const MemoryCount memory = volume.memoryCount();
  RoomShortfall shortfall;
  shortfall.slotsNeeded = static_cast<int>(multisample.tones.size());
  shortfall.slotsFree = static_cast<int>(freeSlots.size());
  shortfall.secondsFree = (memory.freeA + memory.freeB) * double{kSamplesPerUnit} / options.rate;
  if (shortfall.slotsNeeded > shortfall.slotsFree)
    return PatchInProblem{Kind::TooManyTones, shortfall};

  PatchInPlan plan;
  plan.patch = options.patch;
  for (const MultisampleTone& tone : multisample.tones) {
    PlannedTone planned;
    planned.tone = tone;
    planned.options = optionsFor(tone.info, options);
    planned.sizing = sizeForImport(tone.info, planned.options);
    plan.tones.push_back(std::move(planned));
  }
  std::optional<double> cut = options.maxSeconds;
  std::optional<std::vector<int>> banks =
      banksFor(sizesCutTo(plan.tones, cut), memory, options.firstBank);
  if (!banks) {
    uint64_t needed = 0, longest = 0;
    for (uint64_t size : sizesCutTo(plan.tones, cut)) {
      needed += size / 2 + 1;
      longest = std::max(longest, size / 2 + 1);
    }
    shortfall.secondsNeeded = static_cast<double>(needed) / options.rate;
    shortfall.longestSeconds = static_cast<double>(longest) / options.rate;
    shortfall.secondsFreeA = memory.freeA * double{kSamplesPerUnit} / options.rate;
    shortfall.secondsFreeB = memory.freeB * double{kSamplesPerUnit} / options.rate;
    if (questions.askFit(shortfall) != FitChoice::Fit)
      return PatchInProblem{Kind::NoRoom, shortfall};
    // The longest cut, to the millisecond, at which every sample fits.
    longest = 0;
    for (const PlannedTone& t : plan.tones) {
      longest = std::max<uint64_t>(longest,
                                   t.sizing.size * 1000 / 2 / std::max<uint32_t>(t.sizing.rate, 1));
    }
    if (cut) longest = std::min<uint64_t>(longest, static_cast<uint64_t>(*cut * 1000));
    uint64_t low = 0, high = longest;  // low fits (or is 0), high does not
    while (high - low > 1) {
      const uint64_t mid = (low + high) / 2;
      if (banksFor(sizesCutTo(plan.tones, mid / 1000.0), memory, options.firstBank)) {
        low = mid;
      } else {
        high = mid;
      }
    }
    if (low == 0) return PatchInProblem{Kind::NothingFits, shortfall};
    cut = low / 1000.0;
    banks = banksFor(sizesCutTo(plan.tones, cut), memory, options.firstBank);
  }
  plan.cutSeconds = cut;
  for (PlannedTone& t : plan.tones) {
    if (!cut) continue;
    const uint64_t kept = bytesOfSeconds(*cut, t.sizing.rate);
    if (kept < t.sizing.size) {
      t.sizing.cutTo(kept);
      t.cut = true;
    }
  }

  // A run a bank, in the multisample's order; slots from the lowest free one.
  size_t nextSlot = 0;
  for (int bank = 0; bank < 2; ++bank) {
    BankRun run;
    run.bank = bank;
    run.firstUnit = bank == 0 ? memory.usedA : memory.usedB;
    ImportBudget budget(uint64_t{kPcmUnitBytes} * (bank == 0 ? memory.freeA : memory.freeB));
    for (size_t i = 0; i < plan.tones.size(); ++i) {
      if ((*banks)[i] != bank) continue;
      plan.tones[i].bank = bank;
      plan.tones[i].slot = freeSlots[nextSlot++];
      budget.add(plan.tones[i].sizing.size);
      run.tones.push_back(i);
    }
    run.unitCount = budget.unitCount();
    if (!run.tones.empty()) plan.runs.push_back(std::move(run));
  }

  std::array<std::vector<Zone>, 2> layers;
  for (const Zone& zone : multisample.zones) {
    Zone z = zone;
    z.tone = plan.tones[static_cast<size_t>(zone.tone)].slot;
    layers[zone.layer == 0 ? 0 : 1].push_back(z);
  }
  const PatchLayer layer1 = layerFromZones(layers[0]);
  const PatchLayer layer2 = layers[1].empty() ? layer1 : layerFromZones(layers[1]);
  plan.record = patchRecordFor(volume.patchArea[options.patch], options.name, multisample.mode,
                               multisample.threshold, layer1, layer2);
  return plan;
}

PatchInReport writePatchIn(Volume& volume, const PatchInPlan& plan, PatchInQuestions& questions) {
  using Status = PatchInReport::Status;
  PatchInReport report;
  const CatalogueCopy before = CatalogueCopy::of(volume);
  const PatchArea patchesBefore = volume.patchArea;
  auto giveUp = [&](Status status, SectorOutcome outcome) {
    volume.discard();
    before.restore(volume);
    volume.patchArea = patchesBefore;
    report.status = status;
    report.outcome = outcome;
    return report;
  };

  std::vector<std::vector<StreamedTone>> streams;
  for (const BankRun& run : plan.runs) {
    std::vector<StreamedTone> stream;
    uint32_t next = 0;
    const int mainSlot = plan.tones[run.tones.front()].slot;
    for (size_t i : run.tones) {
      const PlannedTone& t = plan.tones[i];
      ToneRecord& record = volume.tone(t.slot);
      ImportedTone made;
      made.slot = t.slot;
      made.name = t.tone.name;
      made.mainSlot = mainSlot;
      made.rateCode = rateCodeFor(t.sizing.rate);
      made.bank = run.bank;
      made.firstUnit = run.firstUnit;
      made.unitCount = run.unitCount;
      made.start = next;
      made.samples = static_cast<uint32_t>(t.sizing.size / 2);
      made.loopStart = t.tone.reverse ? std::nullopt : t.sizing.loopStart;
      fillImportedBlock(record, made);
      record.entry.origTone = static_cast<uint8_t>(t.tone.rootKey);
      record.fineTune = fineTuneSteps(t.tone.tuneCents);
      record.outLevel = levelOf(t.tone.volumeDb);
      record.pitchFollow = t.tone.pitchFollow ? 1 : 0;
      if (t.tone.reverse) record.loopMode = 3;
      volume.syncDirectoryEntry(t.slot);
      std::optional<uint32_t> forwardLoop;
      if (made.loopStart) forwardLoop = *made.loopStart;
      stream.emplace_back(t.tone.path, t.tone.path.filename().string(), made.samples, forwardLoop,
                          t.options);
      next = made.start + made.samples + 1;
    }
    streams.push_back(std::move(stream));
  }

  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  for (size_t r = 0; r < plan.runs.size(); ++r) {
    const BankRun& run = plan.runs[r];
    SectorOutcome failure;
    if (writeImportStream(volume, streams[r], run.bank, run.firstUnit, run.unitCount, packed, pcm,
                          questions, &failure) != StreamResult::Written) {
      return giveUp(Status::SamplesFailed, failure);
    }
  }
  volume.patchArea[plan.patch] = plan.record;
  if (SectorOutcome written = volume.writePatches(); !written.done()) {
    return giveUp(Status::PatchFailed, written);
  }
  if (SectorOutcome committed = commitCatalogue(volume, before); !committed.done()) {
    // The catalogue is as it was; so is the patch area, where it still can be.
    volume.discard();
    volume.patchArea = patchesBefore;
    if (volume.writePatches().done()) volume.flush();
    report.status = Status::CatalogueFailed;
    report.outcome = committed;
    return report;
  }
  return report;
}

}  // namespace tonarc
