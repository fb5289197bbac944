#include "audio/file_sound.h"

#include <algorithm>
#include <cmath>

#include "wave/sound_samples.h"

namespace tonarc {

FileSound::FileSound(SoundFile file, std::optional<double> seconds)
    : file_(std::move(file)),
      rate_(file_.info().sampleRate),
      channels_(std::max<int>(1, file_.info().channels)),
      frames_(file_.info().frames) {
  if (seconds) {
    frames_ = static_cast<uint64_t>(std::llround(std::max(0.0, *seconds) * rate_));
  }
}

size_t FileSound::read(std::span<int16_t> to) {
  const auto channels = static_cast<size_t>(channels_);
  const size_t want = static_cast<size_t>(std::min<uint64_t>(to.size() / channels, frames_ - done_));
  buffer_.resize(want * channels);
  size_t got = file_.readFrames(buffer_);
  // Held longer than the file lasts: silence after its end.
  std::fill(buffer_.begin() + static_cast<ptrdiff_t>(got * channels), buffer_.end(), 0.0);
  got = want;
  for (size_t i = 0; i < got * channels; ++i) to[i] = pcmFromUnit(buffer_[i]);
  done_ += got;
  return got;
}

}  // namespace tonarc
