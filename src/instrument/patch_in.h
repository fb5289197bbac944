#pragma once
// A multisample into a disk: its samples imported as tones (resampled as
// the import does, loops kept, each tone's origTone its root), placed in the
// free slots and the free units of the banks, and a patch that maps the
// keys to them. Everything is planned and checked before the first write;
// then the samples, the patch and the catalogue are written, and flushed
// together.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "instrument/multisample.h"
#include "volume/volume.h"
#include "wave/sound_samples.h"
#include "wave/wave_import.h"

namespace tonarc {

struct PatchInOptions {
  int patch = 0;     // 0-15
  std::string name;  // the patch's name, up to 12 characters (code page 437)
  // Files at another rate are resampled to it; a file at 15000 Hz, or at
  // this rate, keeps its samples.
  uint32_t rate = 30000;
  // KeepSamples: every file keeps its samples, whatever its rate, as the
  // tone import offers.
  Resampling resampling = Resampling::ToToneRate;
  // The bank (0 A, 1 B) each sample is tried in first, biggest first.
  int firstBank = 0;
  ChannelUse channels = ChannelUse::First;
  // Each sample cut after this many seconds, its loop kept where it begins
  // inside what is kept.
  std::optional<double> maxSeconds;
};

// The samples do not fit the room the disk has.
struct RoomShortfall {
  double secondsNeeded = 0;  // of sample memory at PatchInOptions::rate
  double secondsFree = 0;
  // When they would fit in all: what each bank has free, and the longest
  // sample, which must fit in one bank.
  double secondsFreeA = 0;
  double secondsFreeB = 0;
  double longestSeconds = 0;
  int slotsNeeded = 0;
  int slotsFree = 0;
};

enum class FitChoice : uint8_t { Fit, Cancel };

// What the planning asks, and what the writing tells.
class PatchInQuestions : public ImportProgress {
 public:
  // The samples do not fit: Fit cuts every sample to the longest length at
  // which they all do.
  virtual FitChoice askFit(const RoomShortfall& shortfall) = 0;
  void readingFile(std::string_view name) override { (void)name; }
};

struct PlannedTone {
  MultisampleTone tone;
  ImportOptions options;
  ImportSizing sizing;
  int slot = 0;
  int bank = 0;
  bool cut = false;  // shorter than the file
};

// One run of tones in one bank: a main tone and its subtones, one stream.
struct BankRun {
  int bank = 0;
  int firstUnit = 0;
  int unitCount = 0;
  std::vector<size_t> tones;  // indexes of PatchInPlan::tones, the main tone first
};

struct PatchInPlan {
  std::vector<PlannedTone> tones;
  std::vector<BankRun> runs;
  int patch = 0;
  PatchRecord record{};
  std::optional<double> cutSeconds;  // the length every sample was cut to, if any
};

struct PatchInProblem {
  enum class Kind : uint8_t {
    NotSoundDisk,
    TooManyTones,  // more tones than free slots
    NoRoom,        // the samples do not fit and the user would not fit them
    NothingFits,   // not even a moment of each sample fits
  };
  Kind kind = Kind::NoRoom;
  RoomShortfall shortfall;
  std::string describe() const;
};

std::variant<PatchInPlan, PatchInProblem> planPatchIn(const Volume& volume,
                                                      const Multisample& multisample,
                                                      const PatchInOptions& options,
                                                      PatchInQuestions& questions);

struct PatchInReport {
  enum class Status : uint8_t {
    Written,
    SamplesFailed,    // a sample block did not reach the disk (`outcome`)
    PatchFailed,      // the patch area did not (`outcome`)
    CatalogueFailed,  // the catalogue or the flush did not (`outcome`)
  };
  Status status = Status::Written;
  SectorOutcome outcome;
  bool done() const { return status == Status::Written; }
};

// Writes the plan. On any failure the volume drops what it holds unwritten
// (an image keeps none of it), and the buffers end as the disk is.
PatchInReport writePatchIn(Volume& volume, const PatchInPlan& plan, PatchInQuestions& questions);

// The patch record a plan writes: `base` (its reserved bytes kept) with the
// name, the layers, the key mode and the instrument's defaults.
PatchRecord patchRecordFor(const PatchRecord& base, const std::string& name, PatchKeyMode mode,
                           uint8_t threshold, const PatchLayer& layer1, const PatchLayer& layer2);

}  // namespace tonarc
