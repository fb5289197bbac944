#pragma once
// Sound files into a bank: how much room each takes, the tone blocks they
// become, and the one stream of samples written from the bank's first free
// unit, a SampleBlock at a time. The samples come through SoundSamples, so
// any file SoundFile reads can be imported, resampled or as it is.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "volume/volume.h"
#include "wave/sample_conversion.h"
#include "wave/sound_file.h"
#include "wave/sound_samples.h"
#include "wave/wave_reader.h"

namespace tonarc {

// What one file gives its tone.
struct ImportSizing {
  uint64_t fileSize = 0;  // PCM bytes of every sample the file holds, at the tone's rate
  uint64_t size = 0;      // PCM bytes the tone takes: two per sample
  std::optional<uint32_t> loopStart;
  uint32_t rate = 0;  // of the tone's samples: see toneSampleRate
  // Keeps the first `bytes` only; a loop that begins past them goes.
  void cutTo(uint64_t bytes);
};

// Two bytes per frame the file holds, cut at the sampler loop's end. A loop
// must begin within the samples kept (at the slot just after them at the
// latest), else it is no loop and nothing is cut.
ImportSizing sizeForImport(const WaveInfo& info);
// The same for any sound file, the samples counted as they will be written:
// resampled to the tone's rate, or not. The loop is scaled with the rate; one
// that lies whole in a resampled file keeps its last frame and spans whole
// samples (see toneLayout).
ImportSizing sizeForImport(const SoundInfo& info, const ImportOptions& options);

// The room of the chosen bank and what the picked files take of it. Every
// tone takes its samples and one more slot, the one at its `end` address.
class ImportBudget {
 public:
  explicit ImportBudget(uint64_t room) : room_(room) {}
  bool fits(uint64_t size) const { return taken_ + size + kExtraSlotBytes <= room_; }
  // The size a file may keep after Cut; none when not one sample fits.
  std::optional<uint64_t> cutSize() const;
  void add(uint64_t size) { taken_ += size + kExtraSlotBytes; }
  // Units the stream needs, rounded up.
  int unitCount() const { return static_cast<int>((taken_ + kPcmUnitBytes - 1) / kPcmUnitBytes); }
  static constexpr uint64_t kExtraSlotBytes = 2;

 private:
  uint64_t room_;
  uint64_t taken_ = 0;
};

struct ImportedTone {
  int slot = 0;
  std::string name;  // code page 437, at most 8 characters used
  int mainSlot = 0;  // the slot of the run's first tone
  uint8_t rateCode = 0;
  int bank = 0;
  int firstUnit = 0;
  int unitCount = 0;
  uint32_t start = 0;  // sample address
  uint32_t samples = 0;
  std::optional<uint32_t> loopStart;
  bool fromToneFile = false;  // the block already holds a tone file's parameters
};

// 1 for a file recorded at 15 kHz, so that such a tone keeps its pitch; else 0.
constexpr uint8_t rateCodeFor(uint32_t sampleRate) { return sampleRate == 15000 ? 1 : 0; }

// Fills a slot's record for an imported tone: its name, place and
// addresses, and the defaults of a new tone unless a tone file supplied them.
void fillImportedBlock(ToneRecord& record, const ImportedTone& tone);

// One tone of the stream: its file, read again as it is written.
struct StreamedTone {
  StreamedTone(std::filesystem::path file, std::string toneName, uint32_t sampleCount,
               std::optional<uint32_t> loopAt, ImportOptions sizedWith)
      : path(std::move(file)),
        name(std::move(toneName)),
        samples(sampleCount),
        forwardLoop(loopAt),
        options(sizedWith) {}
  // For a file sized with readWaveInfo: its samples as they are.
  StreamedTone(std::filesystem::path file, std::string toneName, const WaveInfo&,
               uint32_t sampleCount, std::optional<uint32_t> loopAt)
      : StreamedTone(std::move(file), std::move(toneName), sampleCount, loopAt, ImportOptions{}) {}

  std::filesystem::path path;
  std::string name;
  uint32_t samples = 0;
  // The loop point, counted from the tone's start, when the tone loops
  // forward: playback goes on from there after the extra slot.
  std::optional<uint32_t> forwardLoop;
  ImportOptions options;  // as the file was sized with
  // The file open already, at its first frame, so that it is not opened and
  // its header read again: the write takes it. Else it is opened by path.
  std::shared_ptr<SoundFile> opened;
};

class ImportProgress {
 public:
  virtual ~ImportProgress() = default;
  virtual void readingFile(std::string_view name) = 0;
};

enum class StreamResult : uint8_t { Written, Cancelled };

// Writes the tones' samples one after another, each followed by its extra
// slot, from the first sector of `firstUnit`; zeros fill up the last unit.
// The units must be free: they are written as sectors no catalogue entry
// names (Volume::writeUnnamedSectors), so the catalogue that names them is
// to be written after them.
// The extra slot holds the sample that playback reaches next: the one at
// the loop point of a forward loop, else a repeat of the tone's last sample
// (also when the loop begins at the extra slot itself), so that neither the
// jump back to the loop nor the end clicks.
// Cancelled as soon as a block write does not reach the disk; `failure`,
// where given, then takes that write's outcome.
StreamResult writeImportStream(Volume& io, std::span<const StreamedTone> tones, int bank,
                               int firstUnit, int unitCount, PackedBlock ioBuffer,
                               PcmBlock workBuffer, ImportProgress& progress,
                               SectorOutcome* failure = nullptr);

}  // namespace tonarc
