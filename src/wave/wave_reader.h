#pragma once
// The little of a WAVE file that tonarc reads itself, by walking its RIFF
// chunks: the sample format from "fmt ", where the samples lie from "data",
// and the first loop of "smpl", wherever these chunks stand. The sound file
// reader checks a file with it before the sound file library gets it; the
// samples themselves are decoded there. The file is never read whole.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "media/endian.h"
#include "wave/pc_file.h"

namespace tonarc {

enum class SampleEncoding : uint8_t {
  Unsigned8,  // 128 is silence
  Signed16,
  Signed24,
  Signed32,
  Float32,  // IEEE, full scale at +-1.0
};

// The records as the chunks store them, little-endian.
struct WaveFormatRecord {  // the first 16 bytes of "fmt "
  endian::Le16 formatTag;
  endian::Le16 channels;
  endian::Le32 sampleRate;
  endian::Le32 byteRate;
  endian::Le16 blockAlign;  // bytes of one frame
  endian::Le16 bitsPerSample;
};
static_assert(sizeof(WaveFormatRecord) == 16);

struct WaveFormatExtension {  // what WAVE_FORMAT_EXTENSIBLE adds after it
  endian::Le16 size;          // of the rest: 22
  endian::Le16 validBits;
  endian::Le32 channelMask;
  std::array<uint8_t, 16> subFormat;  // a GUID, its first two bytes the format code
};
static_assert(sizeof(WaveFormatExtension) == 24);

struct SamplerRecord {  // the first 36 bytes of "smpl"
  endian::Le32 manufacturer;
  endian::Le32 product;
  endian::Le32 samplePeriod;
  endian::Le32 unityNote;
  endian::Le32 pitchFraction;
  endian::Le32 smpteFormat;
  endian::Le32 smpteOffset;
  endian::Le32 loopCount;
  endian::Le32 samplerData;
};
static_assert(sizeof(SamplerRecord) == 36);

struct SamplerLoopRecord {  // each loop after it
  endian::Le32 cuePoint;
  endian::Le32 type;
  endian::Le32 start;
  endian::Le32 end;
  endian::Le32 fraction;
  endian::Le32 playCount;
};
static_assert(sizeof(SamplerLoopRecord) == 24);

// Reads a record whole from offset; false when the file ends before it does.
template <typename Record>
bool readRecord(ByteSource& source, uint64_t offset, Record& record) {
  static_assert(alignof(Record) == 1);
  std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(&record), sizeof record);
  return source.readAt(offset, bytes) == bytes.size();
}

constexpr uint16_t kWavePcm = 1, kWaveFloat = 3, kWaveExtensible = 0xFFFE;

// The chunks of a RIFF WAVE file in order: `visit(tag, bodyOffset, size)`
// for each, the size as its header says. A chunk whose size runs past the
// end of the file ends the walk after it is visited. False when the file is
// not RIFF WAVE.
bool walkWaveChunks(
    ByteSource& source,
    const std::function<void(std::string_view tag, uint64_t body, uint32_t size)>& visit);

// The format code of a "fmt " chunk: its tag, or for WAVE_FORMAT_EXTENSIBLE
// the code its subtype GUID carries; none for a subtype of another family.
std::optional<uint16_t> waveFormatCode(const WaveFormatRecord& format,
                                       const std::optional<WaveFormatExtension>& extension);

struct SampleLoop {
  uint32_t start = 0;  // in sample frames
  uint32_t end = 0;    // as the sampler chunk stores it
};

struct WaveInfo {
  SampleEncoding encoding = SampleEncoding::Signed16;
  uint16_t formatTag = 1;  // as stored: 1 PCM, 3 float, 0xFFFE extensible
  uint16_t channels = 1;
  uint16_t bitsPerSample = 16;  // as stored
  uint16_t frameBytes = 2;      // one sample of every channel
  uint32_t sampleRate = 0;
  uint64_t dataOffset = 0;  // of the first sample byte in the file
  uint32_t dataBytes = 0;   // as the "data" chunk's header says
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

}  // namespace tonarc
