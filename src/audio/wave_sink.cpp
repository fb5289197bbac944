#include "audio/wave_sink.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "media/endian.h"
#include "media/safe_file.h"

namespace tonarc {

namespace {

// The canonical 44 bytes before the samples of a PCM WAVE file.
struct PcmWaveHeader {
  std::array<char, 4> riff;  // "RIFF"
  endian::Le32 riffSize;     // the bytes after this field
  std::array<char, 4> wave;  // "WAVE"
  std::array<char, 4> fmt;   // "fmt "
  endian::Le32 fmtSize;      // 16
  endian::Le16 formatCode;   // 1, PCM
  endian::Le16 channels;
  endian::Le32 sampleRate;
  endian::Le32 byteRate;
  endian::Le16 blockAlign;
  endian::Le16 bitsPerSample;
  std::array<char, 4> data;  // "data"
  endian::Le32 dataSize;
};
static_assert(sizeof(PcmWaveHeader) == 44 && alignof(PcmWaveHeader) == 1);

void tag(std::array<char, 4>& field, const char* four) { std::memcpy(field.data(), four, 4); }

PcmWaveHeader headerFor(uint32_t rate, int channels, uint32_t dataBytes) {
  PcmWaveHeader h{};
  tag(h.riff, "RIFF");
  h.riffSize.set(dataBytes + 36);
  tag(h.wave, "WAVE");
  tag(h.fmt, "fmt ");
  h.fmtSize.set(16);
  h.formatCode.set(1);
  h.channels.set(static_cast<uint16_t>(channels));
  h.sampleRate.set(rate);
  h.byteRate.set(rate * 2 * static_cast<uint32_t>(channels));
  h.blockAlign.set(static_cast<uint16_t>(2 * channels));
  h.bitsPerSample.set(16);
  tag(h.data, "data");
  h.dataSize.set(dataBytes);
  return h;
}

class FileSink final : public SoundSink {
 public:
  explicit FileSink(SafeFile& file) : file_(file) {}
  std::optional<std::string> write(std::span<const int16_t> frames) override {
    bytes_.resize(frames.size() * 2);
    for (size_t i = 0; i < frames.size(); ++i) {
      endian::putLe16(bytes_.data() + 2 * i, static_cast<uint16_t>(frames[i]));
    }
    if (!file_.write(bytes_)) return file_.error();
    return std::nullopt;
  }

 private:
  SafeFile& file_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::optional<std::string> writeSoundFile(SoundStream& stream, const std::filesystem::path& target,
                                          FileOps& ops) {
  // The header says how long the samples are before they come.
  if (!stream.length()) return std::string("the sound's length is not known beforehand");
  const uint64_t dataBytes = *stream.length() * 2 * static_cast<uint64_t>(stream.channels());
  if (dataBytes > std::numeric_limits<uint32_t>::max() - 36) {
    return std::string("too long for a WAVE file (at most 4 GB of samples)");
  }
  auto created = SafeFile::create(target, ops);
  if (auto* reason = std::get_if<std::string>(&created)) return *reason;
  SafeFile& file = std::get<SafeFile>(created);
  const PcmWaveHeader header =
      headerFor(stream.rate(), stream.channels(), static_cast<uint32_t>(dataBytes));
  file.write(endian::bytesOf(header));
  FileSink sink(file);
  PumpResult pumped = pump(stream, sink);
  if (pumped.error) return pumped.error;
  return file.commit();
}

}  // namespace tonarc
