#pragma once
// The samples a tone takes from a sound file: its first channel or the mix
// of all of them, resampled with libsoxr to the tone's rate or kept as they
// are, as 16-bit PCM, piece by piece. A tone holds at most a bank, so the
// pieces stay small and the file is never held whole.

#include <cstdint>
#include <memory>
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

struct ImportOptions {
  Resampling resampling = Resampling::KeepSamples;
  uint32_t toneRate = 30000;  // 30000, or 15000 for a tone at half rate
  ChannelUse channels = ChannelUse::First;
};

// The rate of the tone's samples: the tone rate when the file is resampled,
// else the file's own.
uint32_t toneSampleRate(uint32_t fileRate, const ImportOptions& options);
// A count of frames (or a frame's position) of the file at the tone's rate,
// rounded as the resampler's output length is: half up.
uint64_t atToneRate(uint64_t frames, uint32_t fileRate, const ImportOptions& options);

class SoundSamples {
 public:
  static std::variant<SoundSamples, SoundError> open(SoundFile file, const ImportOptions& options);

  SoundSamples(SoundSamples&& other) noexcept;
  SoundSamples& operator=(SoundSamples&& other) noexcept;
  ~SoundSamples();

  // All the samples there are: atToneRate(the file's frames).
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
int16_t pcmFromUnit(double x);

}  // namespace tonarc
