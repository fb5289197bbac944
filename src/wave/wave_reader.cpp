#include "wave/wave_reader.h"

#include <array>
#include <cmath>
#include <cstring>

#include "wave/sample_conversion.h"

namespace tonarc {

namespace {

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
bool isTag(const uint8_t* p, const char* four) { return std::memcmp(p, four, 4) == 0; }

// The tail every standard KSDATAFORMAT_SUBTYPE GUID shares after its first two bytes.
constexpr std::array<uint8_t, 14> kSubtypeTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

WaveError error(WaveError::Kind kind, uint64_t offset, std::string message) {
  return WaveError{kind, offset, std::move(message)};
}

// The encoding a "fmt " body describes, or why it cannot be read.
std::variant<WaveInfo, WaveError> decodeFormat(const uint8_t* body, uint32_t size,
                                               uint64_t offset) {
  if (size < 16) return error(WaveError::Kind::NoFormat, offset, "Wave format chunk is too short!");
  WaveInfo info;
  info.formatTag = get16(body);
  info.channels = get16(body + 2);
  info.sampleRate = get32(body + 4);
  info.frameBytes = get16(body + 12);
  info.bitsPerSample = get16(body + 14);

  uint16_t code = info.formatTag;
  if (code == kExtensible) {
    if (size < 40 || get16(body + 16) < 22) {
      return error(WaveError::Kind::BadFormat, offset, "Wave format chunk is too short!");
    }
    const uint8_t* guid = body + 24;
    if (std::memcmp(guid + 2, kSubtypeTail.data(), kSubtypeTail.size()) != 0) {
      return error(WaveError::Kind::Unsupported, offset,
                   "Unknown wave sample format: only PCM and float can be read!");
    }
    code = get16(guid);
  }
  if (code != kPcm && code != kFloat) {
    return error(WaveError::Kind::Unsupported, offset,
                 "Compressed wave (format " + std::to_string(code) +
                     "): only PCM and float can be read!");
  }
  if (info.channels == 0 || info.bitsPerSample == 0 || info.frameBytes == 0) {
    return error(WaveError::Kind::BadFormat, offset, "Wave format chunk is damaged!");
  }
  // Samples are stored in whole bytes, left-justified, as many as the
  // container needs; the frame holds one of them per channel.
  unsigned container = (info.bitsPerSample + 7u) / 8u;
  if (info.frameBytes != container * info.channels) {
    return error(WaveError::Kind::BadFormat, offset, "Wave format chunk is damaged!");
  }
  if (code == kFloat) {
    if (info.bitsPerSample != 32) {
      return error(WaveError::Kind::Unsupported, offset,
                   std::to_string(info.bitsPerSample) + "-bit float waves cannot be read!");
    }
    info.encoding = SampleEncoding::Float32;
    return info;
  }
  switch (container) {
    case 1: info.encoding = SampleEncoding::Unsigned8; break;
    case 2: info.encoding = SampleEncoding::Signed16; break;
    case 3: info.encoding = SampleEncoding::Signed24; break;
    case 4: info.encoding = SampleEncoding::Signed32; break;
    default:
      return error(WaveError::Kind::Unsupported, offset,
                   std::to_string(info.bitsPerSample) + "-bit waves cannot be read!");
  }
  return info;
}

}  // namespace

WaveReadResult readWaveInfo(ByteSource& source) {
  const uint64_t fileSize = source.size();
  std::array<uint8_t, 12> riff{};
  if (source.readAt(0, riff) < 12 || !isTag(riff.data(), "RIFF")) {
    return error(WaveError::Kind::NotRiff, 0, "File is not a Microsoft Wavefile!");
  }
  if (!isTag(riff.data() + 8, "WAVE")) {
    return error(WaveError::Kind::NotWave, 8, "File is not a Microsoft Wavefile!");
  }

  std::optional<WaveInfo> format;
  std::optional<WaveError> formatError;
  bool haveData = false;
  uint64_t dataOffset = 0;
  uint32_t dataBytes = 0;
  std::optional<SampleLoop> loop;

  // Chunks follow one another, each padded to an even length. A chunk whose
  // size runs past the end of the file ends the walk.
  uint64_t offset = 12;
  while (offset + 8 <= fileSize) {
    std::array<uint8_t, 8> head{};
    if (source.readAt(offset, head) < 8) break;
    const uint32_t size = get32(head.data() + 4);
    const uint64_t body = offset + 8;
    if (isTag(head.data(), "fmt ") && !format && !formatError) {
      std::array<uint8_t, 40> bytes{};
      uint32_t want = size < bytes.size() ? size : static_cast<uint32_t>(bytes.size());
      size_t got = source.readAt(body, std::span(bytes).first(want));
      auto decoded = decodeFormat(bytes.data(), static_cast<uint32_t>(got), offset);
      if (auto* info = std::get_if<WaveInfo>(&decoded)) format = *info;
      else formatError = std::get<WaveError>(decoded);
    } else if (isTag(head.data(), "data") && !haveData) {
      haveData = true;
      dataOffset = body;
      dataBytes = size;
    } else if (isTag(head.data(), "smpl") && !loop && size >= 36 + 24) {
      std::array<uint8_t, 36 + 24> bytes{};
      if (source.readAt(body, bytes) == bytes.size() && get32(bytes.data() + 28) >= 1) {
        uint32_t start = get32(bytes.data() + 44);
        // A start of all ones marks a loop slot that is not in use.
        if (start != 0xFFFFFFFF) loop = SampleLoop{start, get32(bytes.data() + 48)};
      }
    }
    offset = body + size + (size & 1u);
  }

  if (formatError) return *formatError;
  if (!format) return error(WaveError::Kind::NoFormat, offset, "Wave file has no format chunk!");
  if (!haveData) return error(WaveError::Kind::NoData, offset, "Wave file has no sample data!");

  WaveInfo info = *format;
  info.dataOffset = dataOffset;
  info.dataBytes = dataBytes;
  uint64_t held = dataOffset < fileSize ? fileSize - dataOffset : 0;
  uint64_t bytes = held < dataBytes ? held : dataBytes;
  info.frames = bytes / info.frameBytes;
  info.loop = loop;
  return info;
}

WaveReadResult parseWaveInfo(std::span<const uint8_t> bytes) {
  MemorySource source(bytes);
  return readWaveInfo(source);
}

void convertFrames(const WaveInfo& info, std::span<uint8_t> region, size_t frames) {
  const size_t step = info.frameBytes;
  if (info.encoding == SampleEncoding::Unsigned8 && step == 1) {
    widen8Bit(region, frames);
    return;
  }
  // Every frame is at least 2 bytes wide here, so sample i (written at 2i)
  // never reaches a frame that is still to be read.
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* f = &region[i * step];
    int16_t value = 0;
    switch (info.encoding) {
      case SampleEncoding::Unsigned8:
        value = f[0] == 0 ? 0 : static_cast<int16_t>(static_cast<uint16_t>((f[0] ^ 0x80) << 8));
        break;
      case SampleEncoding::Signed16:
        value = static_cast<int16_t>(get16(f));
        break;
      case SampleEncoding::Signed24:
        value = static_cast<int16_t>(get16(f + 1));
        break;
      case SampleEncoding::Signed32:
        value = static_cast<int16_t>(get16(f + 2));
        break;
      case SampleEncoding::Float32: {
        uint32_t bits = get32(f);
        float x;
        std::memcpy(&x, &bits, sizeof x);
        double scaled = std::floor(static_cast<double>(x) * 32768.0);
        if (!(scaled >= -32768.0)) scaled = std::isnan(scaled) ? 0.0 : -32768.0;
        if (scaled > 32767.0) scaled = 32767.0;
        value = static_cast<int16_t>(scaled);
        break;
      }
    }
    setPcmSample(region, i, value);
  }
}

}  // namespace tonarc
