#pragma once
// Sound as it is played: 16-bit frames, pulled piece by piece from a
// stream and pushed into a sink (a sound card, a WAVE file). Whatever plays
// a sound and whatever writes it go through the same pump, so a file holds
// what would have been heard.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tonarc {

class SoundStream {
 public:
  virtual ~SoundStream() = default;
  virtual uint32_t rate() const = 0;
  virtual int channels() const = 0;
  // The next frames (channels interleaved), as many as fit in `to`; fewer
  // only at the end, 0 once it has come.
  virtual size_t read(std::span<int16_t> to) = 0;
  // Frames in all, where the stream knows them beforehand.
  virtual std::optional<uint64_t> length() const { return std::nullopt; }
};

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Takes all of the frames (channels interleaved), or says why not.
  virtual std::optional<std::string> write(std::span<const int16_t> frames) = 0;
};

// Frames a pump moves at once: 20 ms at 48 kHz, so that a stop is heeded
// within a few milliseconds of sound.
constexpr size_t kPumpFrames = 1024;

struct PumpResult {
  uint64_t frames = 0;               // moved into the sink
  bool stopped = false;              // `stop` was seen before the end
  std::optional<std::string> error;  // the sink's, when it refused
};

// Moves the stream into the sink until it ends, the sink refuses, or
// `stop` (where given) turns true.
PumpResult pump(SoundStream& stream, SoundSink& sink, const std::atomic<bool>* stop = nullptr);

}  // namespace tonarc
