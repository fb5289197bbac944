#pragma once
// An audition that plays nothing: it keeps the start of each stream it is
// given, and is heard until stopped, or refuses as a missing device would.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/audition.h"

namespace tonarc::testing {

struct FakeAudition final : Audition {
  int plays = 0;
  int silenced = 0;  // stops that cut a sound short
  bool sounding = false;
  std::optional<std::string> refusal;            // what play says, when set
  std::vector<int16_t> heard;                    // the first frames of the last stream
  std::vector<std::optional<uint64_t>> lengths;  // of every stream played

  std::optional<std::string> play(std::unique_ptr<SoundStream> stream) override {
    if (refusal) return refusal;
    ++plays;
    sounding = true;
    lengths.push_back(stream->length());
    heard.assign(4096 * static_cast<size_t>(stream->channels()), 0);
    heard.resize(stream->read(heard) * static_cast<size_t>(stream->channels()));
    return std::nullopt;
  }
  bool stop() override {
    const bool was = sounding;
    sounding = false;
    if (was) ++silenced;
    return was;
  }
};

}  // namespace tonarc::testing
