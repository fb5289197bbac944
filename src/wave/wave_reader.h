#pragma once
// Reads what an import needs from a WAVE file by walking its RIFF chunks:
// the sample format from "fmt ", where the samples lie from "data", and the
// first loop of "smpl", wherever these chunks stand. The file is never read
// whole; the samples are converted later, piece by piece, by convertFrames.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "wave/pc_file.h"

namespace tonarc {

enum class SampleEncoding : uint8_t {
  Unsigned8,  // 128 is silence
  Signed16,
  Signed24,
  Signed32,
  Float32,    // IEEE, full scale at +-1.0
};

struct SampleLoop {
  uint32_t start = 0;  // in sample frames
  uint32_t end = 0;    // as the sampler chunk stores it
};

struct WaveInfo {
  SampleEncoding encoding = SampleEncoding::Signed16;
  uint16_t formatTag = 1;       // as stored: 1 PCM, 3 float, 0xFFFE extensible
  uint16_t channels = 1;
  uint16_t bitsPerSample = 16;  // as stored
  uint16_t frameBytes = 2;      // one sample of every channel
  uint32_t sampleRate = 0;
  uint64_t dataOffset = 0;      // of the first sample byte in the file
  uint32_t dataBytes = 0;       // as the "data" chunk's header says
  // Whole frames the file really holds: those the header promises, or fewer
  // when the file ends early.
  uint64_t frames = 0;
  std::optional<SampleLoop> loop;  // the sampler chunk's first loop
};

struct WaveError {
  enum class Kind : uint8_t {
    NotRiff,      // no "RIFF" at the start
    NotWave,      // a RIFF file of another form
    NoFormat,     // no "fmt " chunk, or one too short
    BadFormat,    // a "fmt " chunk whose numbers do not fit together
    Unsupported,  // compressed or otherwise foreign sample data
    NoData,       // no "data" chunk
  };
  Kind kind;
  uint64_t offset;      // where in the file the reader stopped
  std::string message;  // for the status line
};

using WaveReadResult = std::variant<WaveInfo, WaveError>;

WaveReadResult readWaveInfo(ByteSource& source);
// The same over bytes in memory: the entry point for fuzzing.
WaveReadResult parseWaveInfo(std::span<const uint8_t> bytes);

// Turns `frames` frames that lie from the start of `region` into as many
// 16-bit PCM samples of their first channel, in place from the start of
// `region`: 8-bit data is widened, 24- and 32-bit data loses its low bits,
// float is scaled and clipped. region holds max(frames * frameBytes, 2 * frames) bytes.
void convertFrames(const WaveInfo& info, std::span<uint8_t> region, size_t frames);

}  // namespace tonarc
