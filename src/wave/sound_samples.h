#pragma once
// The samples a tone takes from a sound file: its first channel or the mix
// of all of them, resampled with libsoxr to the tone's rate or kept as they
// are, as 16-bit PCM, piece by piece. A tone holds at most a bank, so the
// pieces stay small and the file is never held whole.
//
// Kept samples go through as they are, and the W-30's 12 bits drop their
// low 4 bits as the format does. Resampled sound has no 16-bit samples to
// keep: it comes as the nearest 12-bit word, dithered first on request. A
// loop that lies whole in the file is resampled so that it spans a whole
// number of the tone's samples, and its end goes on into its start, so that
// a loop seamless in the file is seamless in the tone.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "wave/sound_file.h"

namespace tonarc {

enum class Resampling : uint8_t {
  KeepSamples,  // sample for sample, whatever the file's rate: as the import always did
  ToToneRate,   // to ImportOptions::toneRate when the file has another rate
};

enum class ChannelUse : uint8_t {
  First,  // the first channel only
  Mix,    // the average of all channels, which never clips
};

// How resampled sound becomes 12-bit words.
enum class Rounding : uint8_t {
  Nearest,  // the nearest word
  Dither,   // triangular noise of one word's step each way first, so that no
            // error follows the signal: quieter than a step still sounds
};

struct ImportOptions {
  Resampling resampling = Resampling::KeepSamples;
  uint32_t toneRate = 30000;  // 30000, or 15000 for a tone at half rate
  ChannelUse channels = ChannelUse::First;
  Rounding rounding = Rounding::Nearest;  // of resampled sound only
};

// The rate of the tone's samples: the tone rate when the file is resampled,
// else the file's own.
uint32_t toneSampleRate(uint32_t fileRate, const ImportOptions& options);
// A loop resampled whole: the tone's samples [start, start + length), the
// file's loop from its start to its end (the last frame of the loop, as a
// sampler chunk has it) at the tone's rate.
struct ResampledLoop {
  uint32_t start = 0;
  uint32_t length = 0;
  bool operator==(const ResampledLoop&) const = default;
};

// What a file's frames become at the tone's rate. A loop that lies whole in
// a resampled file sets the ratio: its frames become its length at the tone
// rate rounded to whole samples (half up), and every frame is resampled at
// that ratio, so that the pitch moves by less than half a sample over the
// loop's length and the loop has no jump. Any other file is resampled, or
// not, at the ratio of its rates.
struct ToneLayout {
  uint64_t samples = 0;  // of every frame the file holds
  std::optional<ResampledLoop> loop;
  // Frames of the file that become `ratioSamples` samples of the tone.
  uint64_t ratioFrames = 1, ratioSamples = 1;
  // A count of frames (or a frame's position) at that ratio, rounded half up.
  uint64_t scale(uint64_t frames) const;
};
ToneLayout toneLayout(const SoundInfo& info, const ImportOptions& options);

class SoundSamples {
 public:
  static std::variant<SoundSamples, SoundError> open(SoundFile file, const ImportOptions& options);

  SoundSamples(SoundSamples&& other) noexcept;
  SoundSamples& operator=(SoundSamples&& other) noexcept;
  ~SoundSamples();

  // All the samples there are: toneLayout(...).samples, or for a loop
  // resampled whole, those up to its end.
  uint64_t length() const;
  // The next samples, as many as fit in `to`; fewer only at the end. A file
  // that decodes to less than it held when it was opened goes on in silence
  // to length().
  size_t read(std::span<int16_t> to);

 private:
  struct State;
  explicit SoundSamples(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A sample at full scale +-1.0 as 16-bit PCM: scaled, rounded down, clipped.
// Samples kept as they are come this way.
int16_t pcmFromUnit(double x);
// The same as the nearest 12-bit word (ties to even), in the top 12 bits of
// the PCM sample, clipped: what a resampled sample becomes.
int16_t wordFromUnit(double x);

}  // namespace tonarc
