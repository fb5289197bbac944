#pragma once
// A sound file as it is played: every channel at the file's own rate, as
// 16-bit frames, from its first frame to its last or for the seconds asked.

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/sound_stream.h"
#include "wave/sound_file.h"

namespace tonarc {

class FileSound final : public SoundStream {
 public:
  FileSound(SoundFile file, std::optional<double> seconds = std::nullopt);
  uint32_t rate() const override { return rate_; }
  int channels() const override { return channels_; }
  size_t read(std::span<int16_t> to) override;
  std::optional<uint64_t> length() const override { return frames_; }

 private:
  SoundFile file_;
  uint32_t rate_;
  int channels_;
  uint64_t frames_;
  uint64_t done_ = 0;
  std::vector<double> buffer_;
};

}  // namespace tonarc
