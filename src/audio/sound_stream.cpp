#include "audio/sound_stream.h"

#include <vector>

namespace tonarc {

PumpResult pump(SoundStream& stream, SoundSink& sink, const std::atomic<bool>* stop) {
  PumpResult result;
  const size_t channels = static_cast<size_t>(stream.channels());
  std::vector<int16_t> buffer(kPumpFrames * channels);
  while (true) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      result.stopped = true;
      break;
    }
    const size_t frames = stream.read(buffer);
    if (frames == 0) break;
    if (auto error = sink.write(std::span<const int16_t>(buffer).first(frames * channels))) {
      result.error = std::move(error);
      break;
    }
    result.frames += frames;
  }
  return result;
}

}  // namespace tonarc
