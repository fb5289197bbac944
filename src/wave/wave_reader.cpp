#include "wave/wave_reader.h"

#include <array>
#include <cstring>

namespace tonarc {

namespace {

bool isTag(const uint8_t* p, const char* four) { return std::memcmp(p, four, 4) == 0; }

// The tail every standard KSDATAFORMAT_SUBTYPE GUID shares after its first two bytes.
constexpr std::array<uint8_t, 14> kSubtypeTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

WaveError error(WaveError::Kind kind, uint64_t offset, std::string message) {
  return WaveError{kind, offset, std::move(message)};
}

// The encoding a "fmt " chunk of `size` bytes at `offset` describes, or why
// it cannot be read.
std::variant<WaveInfo, WaveError> decodeFormat(ByteSource& source, uint64_t body, uint32_t size,
                                               uint64_t offset) {
  WaveFormatRecord record{};
  if (size < sizeof record || !readRecord(source, body, record)) {
    return error(WaveError::Kind::NoFormat, offset, "Wave format chunk is too short!");
  }
  WaveInfo info;
  info.formatTag = record.formatTag.get();
  info.channels = record.channels.get();
  info.sampleRate = record.sampleRate.get();
  info.frameBytes = record.blockAlign.get();
  info.bitsPerSample = record.bitsPerSample.get();

  std::optional<WaveFormatExtension> extension;
  if (info.formatTag == kWaveExtensible) {
    WaveFormatExtension ext{};
    if (size < sizeof record + sizeof ext || !readRecord(source, body + sizeof record, ext) ||
        ext.size.get() < 22) {
      return error(WaveError::Kind::BadFormat, offset, "Wave format chunk is too short!");
    }
    extension = ext;
  }
  std::optional<uint16_t> code = waveFormatCode(record, extension);
  if (!code) {
    return error(WaveError::Kind::Unsupported, offset,
                 "Unknown wave sample format: only PCM and float can be read!");
  }
  if (*code != kWavePcm && *code != kWaveFloat) {
    return error(
        WaveError::Kind::Unsupported, offset,
        "Compressed wave (format " + std::to_string(*code) + "): only PCM and float can be read!");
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
  if (*code == kWaveFloat) {
    if (info.bitsPerSample != 32) {
      return error(WaveError::Kind::Unsupported, offset,
                   std::to_string(info.bitsPerSample) + "-bit float waves cannot be read!");
    }
    info.encoding = SampleEncoding::Float32;
    return info;
  }
  switch (container) {
    case 1:
      info.encoding = SampleEncoding::Unsigned8;
      break;
    case 2:
      info.encoding = SampleEncoding::Signed16;
      break;
    case 3:
      info.encoding = SampleEncoding::Signed24;
      break;
    case 4:
      info.encoding = SampleEncoding::Signed32;
      break;
    default:
      return error(WaveError::Kind::Unsupported, offset,
                   std::to_string(info.bitsPerSample) + "-bit waves cannot be read!");
  }
  return info;
}

}  // namespace

std::optional<uint16_t> waveFormatCode(const WaveFormatRecord& format,
                                       const std::optional<WaveFormatExtension>& extension) {
  const uint16_t tag = format.formatTag.get();
  if (tag != kWaveExtensible || !extension) return tag;
  const std::array<uint8_t, 16>& guid = extension->subFormat;
  if (std::memcmp(guid.data() + 2, kSubtypeTail.data(), kSubtypeTail.size()) != 0) {
    return std::nullopt;
  }
  return endian::le16(guid.data());
}

bool walkWaveChunks(
    ByteSource& source,
    const std::function<void(std::string_view tag, uint64_t body, uint32_t size)>& visit) {
  const uint64_t fileSize = source.size();
  std::array<uint8_t, 12> riff{};
  if (source.readAt(0, riff) < 12 || !isTag(riff.data(), "RIFF") ||
      !isTag(riff.data() + 8, "WAVE")) {
    return false;
  }
  // Chunks follow one another, each padded to an even length.
  uint64_t offset = 12;
  while (offset + 8 <= fileSize) {
    std::array<uint8_t, 8> head{};
    if (source.readAt(offset, head) < 8) break;
    const uint32_t size = endian::le32(head.data() + 4);
    const uint64_t body = offset + 8;
    visit(std::string_view(reinterpret_cast<const char*>(head.data()), 4), body, size);
    offset = body + size + (size & 1u);
  }
  return true;
}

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
  uint64_t end = 12;

  walkWaveChunks(source, [&](std::string_view tag, uint64_t body, uint32_t size) {
    end = body + size + (size & 1u);
    if (tag == "fmt " && !format && !formatError) {
      auto decoded = decodeFormat(source, body, size, body - 8);
      if (auto* info = std::get_if<WaveInfo>(&decoded))
        format = *info;
      else
        formatError = std::get<WaveError>(decoded);
    } else if (tag == "data" && !haveData) {
      haveData = true;
      dataOffset = body;
      dataBytes = size;
    } else if (tag == "smpl" && !loop &&
               size >= sizeof(SamplerRecord) + sizeof(SamplerLoopRecord)) {
      SamplerRecord sampler{};
      SamplerLoopRecord first{};
      if (readRecord(source, body, sampler) && sampler.loopCount.get() >= 1 &&
          readRecord(source, body + sizeof sampler, first)) {
        // A start of all ones marks a loop slot that is not in use.
        if (first.start.get() != 0xFFFFFFFF) loop = SampleLoop{first.start.get(), first.end.get()};
      }
    }
  });

  if (formatError) return *formatError;
  if (!format) return error(WaveError::Kind::NoFormat, end, "Wave file has no format chunk!");
  if (!haveData) return error(WaveError::Kind::NoData, end, "Wave file has no sample data!");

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

}  // namespace tonarc
