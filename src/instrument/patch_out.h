#pragma once
// Patches to the PC as instruments: SFZ files with the WAVE files of the
// tones they play beside them, or one SoundFont 2 file. The tones' samples
// are read from the disk once each, whatever number of patches play them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "instrument/patch_instrument.h"
#include "instrument/soundfont.h"
#include "tones/file_problem.h"
#include "volume/volume.h"

namespace tonarc {

// A loop as a sampler plays it: from `start` up to the point before `end`.
struct SampleSpan {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const SampleSpan&) const = default;
};

// A tone's samples as the disk holds them, from its start to its end.
struct TonePoints {
  std::vector<int16_t> points;
  uint32_t sampleRate = 30000;
  std::optional<SampleSpan> loop;  // a forward or alternate loop's span
};

// Reads them; the outcome of the first read that failed, if one did.
std::variant<TonePoints, SectorOutcome> readTonePoints(Volume& volume, int slot);

enum class AlternateLoops : uint8_t { Unroll, Keep };

// A tone's samples for a file: an alternate loop unrolled into a forward
// one (its way back appended) unless kept; a reverse tone's samples
// reversed where `reverseInFile` (SF2 has no reverse play).
struct PreparedSample {
  std::vector<int16_t> points;
  uint32_t sampleRate = 30000;
  std::optional<SampleSpan> loop;
  bool alternate = false;  // the loop plays back and forth
};
// Where an unrolled alternate loop ends: its way forward and back, less the
// two turning points that both ways share.
uint32_t unrolledLoopEnd(const SampleSpan& loop);
PreparedSample prepareSample(const TonePoints& samples, ToneLoop mode, AlternateLoops alternate,
                             bool reverseInFile);

// A 16-bit mono WAVE file of the samples, with a sampler chunk that gives
// the root key and the loop (its end as the program's export stores it: the
// point after the loop).
std::vector<uint8_t> waveFileBytes(const PreparedSample& sample, int rootKey);

class PatchOutProgress {
 public:
  virtual ~PatchOutProgress() = default;
  virtual void readingTone(int slot) { (void)slot; }
  virtual void writingFile(const std::filesystem::path& file) { (void)file; }
};

struct PatchOutReport {
  enum class Status : uint8_t {
    Written,
    ReadFailed,  // the samples of `slot` did not read (`outcome`); what was written stays
    FileFailed,  // `file` says which and why
  };
  Status status = Status::Written;
  int slot = -1;
  SectorOutcome outcome;
  std::optional<FileProblem> file;
  std::vector<std::filesystem::path> written;
  bool done() const { return status == Status::Written; }
};

// The files of an SFZ export: one SFZ file for each instrument, one WAVE
// file for each tone played, names made from the patch and tone names
// ("-2", "-3" ... where two would be alike in any case).
struct SfzExportPlan {
  struct Instrument {
    PatchInstrument instrument;
    std::string fileName;  // "STRINGS.sfz"
  };
  std::vector<Instrument> instruments;
  struct Wave {
    int slot = 0;
    std::string fileName;  // "VIOLIN.wav"
  };
  std::vector<Wave> waves;  // in slot order
  AlternateLoops alternate = AlternateLoops::Unroll;

  // Every file name, the SFZ files first.
  std::vector<std::string> fileNames() const;
  const Wave* waveOf(int slot) const;
};

SfzExportPlan planSfzExport(const Volume& volume, std::vector<PatchInstrument> instruments,
                            AlternateLoops alternate);

// The text of one instrument's SFZ file.
std::string sfzText(const Volume& volume, const SfzExportPlan& plan,
                    const SfzExportPlan::Instrument& instrument, const std::string& diskName);

// Writes every file of the plan into `folder`, each whole or not at all.
PatchOutReport writeSfzExport(Volume& volume, const SfzExportPlan& plan,
                              const std::filesystem::path& folder, const std::string& diskName,
                              PatchOutProgress& progress);

// The SoundFont of the instruments: a preset for each (bank 0, its program),
// an instrument of its zones, a sample for each tone played.
std::variant<SoundFont, PatchOutReport> soundFontOf(Volume& volume,
                                                    const std::vector<PatchInstrument>& instruments,
                                                    const std::string& name,
                                                    PatchOutProgress& progress);

}  // namespace tonarc
