#include "wave/sound_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "media/endian.h"
#include "wave/sound_libraries.h"

namespace tonarc {

namespace {

// Rates outside these are no sound anyone records, and would make the
// resampler build absurd filters.
constexpr uint32_t kMinRate = 1000, kMaxRate = 768000;

// A file as the library gets it instead of the original: a header written
// here, then the original's sample data.
class RebuiltWave : public ByteSource {
 public:
  RebuiltWave(std::vector<uint8_t> head, ByteSource& original, uint64_t dataOffset,
              uint64_t dataBytes)
      : head_(std::move(head)),
        original_(original),
        dataOffset_(dataOffset),
        dataBytes_(dataBytes) {}
  uint64_t size() const override { return head_.size() + dataBytes_; }
  size_t readAt(uint64_t offset, std::span<uint8_t> buffer) override {
    size_t done = 0;
    if (offset < head_.size()) {
      done = std::min<uint64_t>(buffer.size(), head_.size() - offset);
      std::copy_n(head_.begin() + static_cast<ptrdiff_t>(offset), done, buffer.begin());
      offset += done;
    }
    const uint64_t end = size();
    if (done < buffer.size() && offset < end) {
      size_t want = std::min<uint64_t>(buffer.size() - done, end - offset);
      done += original_.readAt(dataOffset_ + (offset - head_.size()), buffer.subspan(done, want));
    }
    return done;
  }

 private:
  std::vector<uint8_t> head_;
  ByteSource& original_;
  uint64_t dataOffset_;
  uint64_t dataBytes_;
};

void putTag(std::vector<uint8_t>& v, const char* four) { v.insert(v.end(), four, four + 4); }
void putLe32(std::vector<uint8_t>& v, uint32_t x) {
  v.resize(v.size() + 4);
  endian::putLe32(v.data() + v.size() - 4, x);
}
template <typename Record>
void putRecord(std::vector<uint8_t>& v, const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  v.insert(v.end(), p, p + sizeof record);
}

// What the look at a WAVE file's chunks decided.
struct WaveCheck {
  std::unique_ptr<ByteSource> rebuilt;  // what the library reads instead, if anything
  // A format-1 file's 24-bit samples take four bytes each. The library is
  // shown 32-bit samples: right for 24 bits in the high three bytes, as
  // WAVE_FORMAT_EXTENSIBLE lays them out; for 24 bits in the low three, as
  // ALSA's S24_LE has them, the top byte is dropped here.
  bool fourByteSamples = false;
  bool lowThreeOfFour = false;
};

// Whether 24-bit samples in four bytes stand in the low three: then every
// top byte is the sign of the sample below it, or zero. The first MiB of the
// data decides; in the high three, only a sample quieter than -42 dBFS has
// a top byte like that.
bool inLowThreeBytes(ByteSource& source, uint64_t data, uint64_t bytes) {
  std::array<uint8_t, 4096> piece{};
  const uint64_t end = data + std::min<uint64_t>(bytes, 1 << 20);
  for (uint64_t at = data; at < end; at += piece.size()) {
    const size_t n =
        source.readAt(at, std::span(piece).first(std::min<uint64_t>(piece.size(), end - at)));
    for (size_t i = 3; i < n; i += 4) {
      if (piece[i] != 0 && piece[i] != ((piece[i - 1] & 0x80) ? 0xFF : 0x00)) return false;
    }
    if (n < piece.size()) break;
  }
  return true;
}

// libsndfile takes a PCM or float WAVE file's sample width from its bits
// per sample alone: it reads a format-1 file of 24 bits whose frames give
// each sample four bytes as if they were packed in three. It also gives up
// on a file whose format chunk follows the data. Such files get a rebuilt
// header; those whose frame width fits no reading are refused.
std::variant<WaveCheck, SoundError> checkWave(ByteSource& source) {
  struct Chunk {
    uint64_t body = 0;
    uint32_t size = 0;
  };
  std::optional<Chunk> fmt, data, smpl;
  bool fmtAfterData = false;
  const bool isWave =
      walkWaveChunks(source, [&](std::string_view tag, uint64_t body, uint32_t size) {
        if (tag == "fmt " && !fmt) {
          fmt = Chunk{body, size};
          fmtAfterData = data.has_value();
        } else if (tag == "data" && !data) {
          data = Chunk{body, size};
        } else if (tag == "smpl" && !smpl) {
          smpl = Chunk{body, size};
        }
      });
  WaveCheck check;
  if (!isWave || !fmt || !data) return check;  // the library says what it makes of these

  WaveFormatRecord format{};
  if (fmt->size < sizeof format || !readRecord(source, fmt->body, format)) return check;
  std::optional<WaveFormatExtension> extension;
  WaveFormatExtension ext{};
  if (format.formatTag.get() == kWaveExtensible && fmt->size >= sizeof format + sizeof ext &&
      readRecord(source, fmt->body + sizeof format, ext)) {
    extension = ext;
  }
  std::optional<uint16_t> code = waveFormatCode(format, extension);
  const unsigned channels = format.channels.get();
  const unsigned bits = format.bitsPerSample.get();
  const unsigned align = format.blockAlign.get();
  if (code && (*code == kWavePcm || *code == kWaveFloat) && channels > 0 && bits > 0) {
    const unsigned packed = channels * ((bits + 7) / 8);
    if (format.formatTag.get() == kWavePcm && bits == 24 && align == 4 * channels) {
      check.fourByteSamples = true;
    } else if (align != packed) {
      return SoundError{SoundError::Kind::Damaged,
                        "Wave format chunk is damaged: " + std::to_string(align) +
                            " bytes a frame for " + std::to_string(channels) + " x " +
                            std::to_string(bits) + " bits!"};
    }
  }
  const uint64_t fileSize = source.size();
  const uint64_t held = data->body < fileSize ? fileSize - data->body : 0;
  const uint64_t bytes = std::min<uint64_t>(data->size, held);
  if (check.fourByteSamples) check.lowThreeOfFour = inLowThreeBytes(source, data->body, bytes);
  if (!check.fourByteSamples && !fmtAfterData) return check;

  // The format chunk, its first loop and the data, in the order every reader takes.
  std::vector<uint8_t> fmtBody(std::min<uint32_t>(fmt->size, 40));
  fmtBody.resize(source.readAt(fmt->body, fmtBody));
  if (check.fourByteSamples) {
    WaveFormatRecord wide = format;
    wide.bitsPerSample.set(32);
    std::memcpy(fmtBody.data(), &wide, sizeof wide);
  }
  std::vector<uint8_t> head;
  putTag(head, "RIFF");
  putLe32(head, 0);  // set below
  putTag(head, "WAVE");
  putTag(head, "fmt ");
  putLe32(head, static_cast<uint32_t>(fmtBody.size()));
  head.insert(head.end(), fmtBody.begin(), fmtBody.end());
  if (fmtBody.size() % 2) head.push_back(0);
  SamplerRecord sampler{};
  SamplerLoopRecord loop{};
  if (smpl && smpl->size >= sizeof sampler + sizeof loop &&
      readRecord(source, smpl->body, sampler) && sampler.loopCount.get() >= 1 &&
      readRecord(source, smpl->body + sizeof sampler, loop)) {
    sampler.loopCount.set(1);
    sampler.samplerData.set(0);
    putTag(head, "smpl");
    putLe32(head, sizeof sampler + sizeof loop);
    putRecord(head, sampler);
    putRecord(head, loop);
  }
  putTag(head, "data");
  putLe32(head, static_cast<uint32_t>(bytes));
  endian::putLe32(head.data() + 4, static_cast<uint32_t>(head.size() - 8 + bytes));
  check.rebuilt = std::make_unique<RebuiltWave>(std::move(head), source, data->body, bytes);
  return check;
}

// A WAVE file plain enough to decode here, as the library would: one format
// chunk of the standard size for integer or float samples in whole bytes,
// ahead of one data chunk of whole frames; only chunks the library reads
// without a say in the samples; and sizes that agree with the file to its
// last byte. Anything else goes to the library, whose rules for odd files
// are its own.
struct PlainWave {
  WaveInfo info;
  std::optional<SampleLoop> loop;  // as the library gives it: a loop that plays
};

bool plainChunk(std::string_view tag) {
  for (std::string_view known : {"fmt ", "data", "smpl", "LIST", "fact", "JUNK", "PAD ", "cue "}) {
    if (tag == known) return true;
  }
  return false;
}

constexpr uint16_t kMostPlainChannels = 8;

// A source with its size and first few KB read once: the walks over a
// file's chunks below ask for them again and again.
class HeadRead final : public ByteSource {
 public:
  explicit HeadRead(ByteSource& source)
      : source_(source), size_(source.size()), head_(std::min<uint64_t>(size_, 4096)) {
    head_.resize(source.readAt(0, head_));
  }
  uint64_t size() const override { return size_; }
  size_t readAt(uint64_t offset, std::span<uint8_t> buffer) override {
    if (offset + buffer.size() > head_.size()) return source_.readAt(offset, buffer);
    std::copy_n(head_.begin() + static_cast<ptrdiff_t>(offset), buffer.size(), buffer.begin());
    return buffer.size();
  }

 private:
  ByteSource& source_;
  uint64_t size_;
  std::vector<uint8_t> head_;
};

std::optional<PlainWave> plainWave(ByteSource& file) {
  HeadRead source(file);
  const uint64_t fileSize = source.size();
  std::array<uint8_t, 12> riff{};
  if (source.readAt(0, riff) < riff.size() || uint64_t{endian::le32(riff.data() + 4)} + 8 != fileSize) {
    return std::nullopt;
  }
  int formats = 0, datas = 0, samplers = 0;
  bool formatFirst = false, foreign = false;
  uint32_t formatSize = 0;
  uint64_t samplerBody = 0, end = 12;
  uint32_t samplerSize = 0;
  const bool isWave =
      walkWaveChunks(source, [&](std::string_view tag, uint64_t body, uint32_t size) {
        end = body + size + (size & 1u);
        if (tag == "fmt ") {
          ++formats;
          formatSize = size;
          formatFirst = datas == 0;
        } else if (tag == "data") {
          ++datas;
        } else if (tag == "smpl") {
          ++samplers;
          samplerBody = body;
          samplerSize = size;
        } else if (!plainChunk(tag)) {
          foreign = true;
        }
      });
  if (!isWave || foreign || formats != 1 || datas != 1 || samplers > 1 || !formatFirst ||
      end != fileSize) {
    return std::nullopt;
  }
  WaveReadResult read = readWaveInfo(source);
  const WaveInfo* info = std::get_if<WaveInfo>(&read);
  if (info == nullptr) return std::nullopt;
  const bool standardSize = info->formatTag == kWaveExtensible
                                ? formatSize == 40
                                : formatSize == 16 || formatSize == 18;
  if (!standardSize || info->channels > kMostPlainChannels ||
      info->bitsPerSample * info->channels != 8u * info->frameBytes ||
      info->dataBytes == 0 || info->dataBytes % info->frameBytes != 0 ||
      info->sampleRate < kMinRate || info->sampleRate > kMaxRate) {
    return std::nullopt;
  }
  PlainWave plain{*info, std::nullopt};
  if (samplers == 0) return plain;
  // A sampler chunk that holds the loops it counts; the first, when it plays
  // forward, back or back and forth. A start of all ones marks a slot not in use.
  SamplerRecord sampler{};
  SamplerLoopRecord first{};
  if (samplerSize < sizeof sampler || !readRecord(source, samplerBody, sampler) ||
      sampler.loopCount.get() > (samplerSize - sizeof sampler) / sizeof first) {
    return std::nullopt;
  }
  if (sampler.loopCount.get() >= 1 && readRecord(source, samplerBody + sizeof sampler, first) &&
      first.type.get() <= 2 && first.start.get() != 0xFFFFFFFF) {
    plain.loop = SampleLoop{first.start.get(), first.end.get()};
  }
  return plain;
}

const char* encodingName(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::Unsigned8: return "8-bit unsigned";
    case SampleEncoding::Signed16: return "16-bit integer";
    case SampleEncoding::Signed24: return "24-bit integer";
    case SampleEncoding::Signed32: return "32-bit integer";
    case SampleEncoding::Float32: break;
  }
  return "32-bit float";
}

// One sample as the library decodes it, full scale at +-1.0: exact for
// every integer width, as the scales are powers of two.
double decodeSample(SampleEncoding encoding, const uint8_t* p) {
  switch (encoding) {
    case SampleEncoding::Unsigned8: return (int{p[0]} - 128) / 128.0;
    case SampleEncoding::Signed16: return static_cast<int16_t>(endian::le16(p)) / 32768.0;
    case SampleEncoding::Signed24: {
      const auto top = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                            static_cast<uint32_t>(p[1]) << 16 |
                                            static_cast<uint32_t>(p[2]) << 24);
      return top / 2147483648.0;
    }
    case SampleEncoding::Signed32: return static_cast<int32_t>(endian::le32(p)) / 2147483648.0;
    case SampleEncoding::Float32: break;
  }
  float f = 0;
  const uint32_t bits = endian::le32(p);
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

struct FormatName {
  int code;
  const char* name;
  uint16_t bits;
};

constexpr FormatName kContainers[] = {
    {SF_FORMAT_WAV, "WAVE", 0},   {SF_FORMAT_WAVEX, "WAVE", 0}, {SF_FORMAT_RF64, "WAVE", 0},
    {SF_FORMAT_W64, "Wave64", 0}, {SF_FORMAT_AIFF, "AIFF", 0},  {SF_FORMAT_FLAC, "FLAC", 0},
    {SF_FORMAT_OGG, "Ogg", 0},    {SF_FORMAT_CAF, "CAF", 0},    {SF_FORMAT_AU, "AU", 0},
    {SF_FORMAT_MPEG, "MPEG", 0},
};

constexpr FormatName kEncodings[] = {
    {SF_FORMAT_PCM_S8, "8-bit integer", 8},
    {SF_FORMAT_PCM_U8, "8-bit unsigned", 8},
    {SF_FORMAT_PCM_16, "16-bit integer", 16},
    {SF_FORMAT_PCM_24, "24-bit integer", 24},
    {SF_FORMAT_PCM_32, "32-bit integer", 32},
    {SF_FORMAT_FLOAT, "32-bit float", 32},
    {SF_FORMAT_DOUBLE, "64-bit float", 64},
    {SF_FORMAT_ULAW, "mu-law", 8},
    {SF_FORMAT_ALAW, "A-law", 8},
    {SF_FORMAT_IMA_ADPCM, "IMA ADPCM", 4},
    {SF_FORMAT_MS_ADPCM, "MS ADPCM", 4},
    {SF_FORMAT_VORBIS, "Vorbis", 0},
    {SF_FORMAT_OPUS, "Opus", 0},
    {SF_FORMAT_MPEG_LAYER_III, "MP3", 0},
};

// The library's own name of a format code, where the tables above have none.
std::string libraryName(const SndfileCalls& sf, SNDFILE* file, int code) {
  SF_FORMAT_INFO info{};
  info.format = code;
  if (sf.command(file, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "?";
  return info.name;
}

SoundError libraryError(const SndfileCalls& sf, SNDFILE* file) {
  const int code = sf.error(file);
  SoundError::Kind kind = SoundError::Kind::Unsupported;
  if (code == SF_ERR_UNRECOGNISED_FORMAT) kind = SoundError::Kind::NotSound;
  if (code == SF_ERR_MALFORMED_FILE) kind = SoundError::Kind::Damaged;
  return SoundError{kind, sf.strerror(file)};
}

}  // namespace

struct SoundFile::State {
  explicit State(const SndfileCalls& calls) : sf(calls) { setUpIo(); }
  // Decoded here: no library, no calls.
  explicit State(const PlainWave& wave) : own(wave.info) {}
  SndfileCalls sf{};
  std::optional<WaveInfo> own;
  std::vector<uint8_t> bytes;  // the own reading's frames read ahead, from the file's byte bytesAt
  uint64_t bytesAt = 0;
  std::unique_ptr<ByteSource> original;
  std::unique_ptr<ByteSource> rebuilt;
  bool fourByteSamples = false;
  bool lowThreeOfFour = false;
  bool unsignedBytes = false;

  SF_VIRTUAL_IO io{};
  uint64_t position = 0;
  SNDFILE* file = nullptr;
  SF_INFO sfInfo{};

  SoundInfo info;
  uint64_t delivered = 0;
  std::vector<int32_t> words;  // for the 24-in-32 reading

  ByteSource& source() { return rebuilt ? *rebuilt : *original; }

  // The bytes of up to `frames` frames from the next one to deliver (fewer
  // at the end or after a short read), read ahead some 64 KB at a time: a
  // caller takes a block of a tone, a few KB, and a read each costs more
  // than the copying.
  std::span<const uint8_t> nextOwnFrames(size_t frames) {
    constexpr uint64_t kReadAhead = 64 << 10;
    const WaveInfo& wave = *own;
    const uint64_t at = wave.dataOffset + delivered * wave.frameBytes;
    const uint64_t need = uint64_t{frames} * wave.frameBytes;
    if (at < bytesAt || at + need > bytesAt + bytes.size()) {
      const uint64_t left = (info.frames - delivered) * wave.frameBytes;
      bytes.resize(static_cast<size_t>(std::min(left, std::max(need, kReadAhead))));
      bytes.resize(original->readAt(at, bytes));
      bytesAt = at;
    }
    const auto from = static_cast<size_t>(at - bytesAt);
    const size_t whole = std::min<uint64_t>(need, bytes.size() - from) / wave.frameBytes;
    return std::span<const uint8_t>(bytes).subspan(from, whole * wave.frameBytes);
  }

  void setUpIo() {
    io.get_filelen = [](void* self) -> sf_count_t {
      return static_cast<sf_count_t>(static_cast<State*>(self)->source().size());
    };
    io.seek = [](sf_count_t offset, int whence, void* self) -> sf_count_t {
      State& s = *static_cast<State*>(self);
      sf_count_t base = 0;
      if (whence == SEEK_CUR) base = static_cast<sf_count_t>(s.position);
      if (whence == SEEK_END) base = static_cast<sf_count_t>(s.source().size());
      if (offset < -base) return -1;
      s.position = static_cast<uint64_t>(base + offset);
      return static_cast<sf_count_t>(s.position);
    };
    io.read = [](void* to, sf_count_t count, void* self) -> sf_count_t {
      State& s = *static_cast<State*>(self);
      if (count <= 0) return 0;
      size_t got = s.source().readAt(
          s.position, std::span(static_cast<uint8_t*>(to), static_cast<size_t>(count)));
      s.position += got;
      return static_cast<sf_count_t>(got);
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* self) -> sf_count_t {
      return static_cast<sf_count_t>(static_cast<State*>(self)->position);
    };
  }
  ~State() { close(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void close() {
    if (file) sf.close(file);
    file = nullptr;
  }
  // Opens the library's reading from the start of the file.
  std::optional<SoundError> reopen() {
    close();
    position = 0;
    sfInfo = SF_INFO{};
    file = sf.openVirtual(&io, SFM_READ, &sfInfo, this);
    if (!file) return libraryError(sf, nullptr);
    return std::nullopt;
  }
  // True when frame `at` can be sought and decoded.
  bool canRead(sf_count_t at) {
    std::vector<double> frame(static_cast<size_t>(sfInfo.channels));
    return sf.seek(file, at, SEEK_SET) == at && sf.readfDouble(file, frame.data(), 1) == 1;
  }
  uint64_t countFrames() {
    std::vector<double> piece(4096 * static_cast<size_t>(sfInfo.channels));
    uint64_t frames = 0;
    for (;;) {
      sf_count_t n = sf.readfDouble(file, piece.data(), 4096);
      if (n <= 0) return frames;
      frames += static_cast<uint64_t>(n);
    }
  }
};

namespace {

// An integer sample at the top of 32 bits, the low ones zero: what
// readFrames gives times 2^31, exactly, with its 8-bit rule that a byte of
// 0 is silence.
int32_t topSample(SampleEncoding encoding, const uint8_t* p) {
  switch (encoding) {
    case SampleEncoding::Unsigned8:
      return p[0] == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(p[0] ^ 0x80) << 24);
    case SampleEncoding::Signed16: return static_cast<int32_t>(uint32_t{endian::le16(p)} << 16);
    case SampleEncoding::Signed24:
      return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                  static_cast<uint32_t>(p[1]) << 16 |
                                  static_cast<uint32_t>(p[2]) << 24);
    case SampleEncoding::Signed32:
    case SampleEncoding::Float32: break;
  }
  return static_cast<int32_t>(endian::le32(p));
}

}  // namespace

SoundFile::SoundFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
SoundFile::SoundFile(SoundFile&& other) noexcept = default;
SoundFile& SoundFile::operator=(SoundFile&& other) noexcept = default;
SoundFile::~SoundFile() = default;

const SoundInfo& SoundFile::info() const { return state_->info; }
bool SoundFile::decodedHere() const { return state_->own.has_value(); }

std::variant<SoundFile, SoundError> SoundFile::open(const std::filesystem::path& path) {
  std::optional<PcFile> file = PcFile::openForReading(path);
  if (!file) return SoundError{SoundError::Kind::CannotOpen, "File cannot be opened!"};
  return open(std::make_unique<PcFile>(std::move(*file)));
}

std::variant<SoundFile, SoundError> SoundFile::open(std::unique_ptr<ByteSource> source,
                                                   WaveDecoding decoding) {
  if (decoding == WaveDecoding::Own) {
    if (std::optional<PlainWave> plain = plainWave(*source)) {
      auto state = std::make_unique<State>(*plain);
      state->original = std::move(source);
      const WaveInfo& wave = plain->info;
      SoundInfo& info = state->info;
      info.format = std::string("WAVE ") + encodingName(wave.encoding);
      info.bitsPerSample = wave.bitsPerSample;
      info.sampleRate = wave.sampleRate;
      info.channels = wave.channels;
      info.frames = wave.frames;
      info.loop = plain->loop;
      state->unsignedBytes = wave.encoding == SampleEncoding::Unsigned8;
      return SoundFile(std::move(state));
    }
  }
  auto calls = loadSndfile();
  if (auto* missing = std::get_if<std::string>(&calls)) {
    return SoundError{SoundError::Kind::Unsupported, *missing};
  }
  auto state = std::make_unique<State>(std::get<SndfileCalls>(calls));
  state->original = std::move(source);
  auto checked = checkWave(*state->original);
  if (auto* refused = std::get_if<SoundError>(&checked)) return *refused;
  WaveCheck& check = std::get<WaveCheck>(checked);
  state->rebuilt = std::move(check.rebuilt);
  state->fourByteSamples = check.fourByteSamples;
  state->lowThreeOfFour = check.lowThreeOfFour;

  if (auto refused = state->reopen()) return *refused;
  const SF_INFO& sf = state->sfInfo;
  SoundInfo& info = state->info;
  // The library opens no file without channels or rate, but one of any rate.
  if (sf.samplerate < 1 || static_cast<uint32_t>(sf.samplerate) < kMinRate ||
      static_cast<uint32_t>(sf.samplerate) > kMaxRate) {
    return SoundError{SoundError::Kind::Unsupported,
                      "Sample rate of " + std::to_string(sf.samplerate) + " Hz cannot be read!"};
  }
  info.sampleRate = static_cast<uint32_t>(sf.samplerate);
  info.channels = static_cast<uint16_t>(std::min(sf.channels, 0xFFFF));

  const int container = sf.format & SF_FORMAT_TYPEMASK;
  const int encoding = sf.format & SF_FORMAT_SUBMASK;
  std::string containerName, encodingName;
  for (const FormatName& f : kContainers) {
    if (f.code == container) containerName = f.name;
  }
  for (const FormatName& f : kEncodings) {
    if (f.code == encoding) {
      encodingName = f.name;
      info.bitsPerSample = f.bits;
    }
  }
  if (containerName.empty()) containerName = libraryName(state->sf, state->file, container);
  if (encodingName.empty()) encodingName = libraryName(state->sf, state->file, encoding);
  if (state->fourByteSamples) {
    encodingName = "24-bit integer";
    info.bitsPerSample = 24;
  }
  info.format = containerName + " " + encodingName;
  state->unsignedBytes = encoding == SF_FORMAT_PCM_U8;

  const bool waveFamily =
      container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
  SF_INSTRUMENT instrument{};
  if (state->sf.command(state->file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE &&
      instrument.loop_count >= 1) {
    const auto& first = instrument.loops[0];
    const bool plays = first.mode == SF_LOOP_FORWARD || first.mode == SF_LOOP_BACKWARD ||
                       first.mode == SF_LOOP_ALTERNATING;
    // The library gives a WAVE loop's end one past the sampler chunk's. A
    // start of all ones marks a loop slot that is not in use.
    if (plays && first.start != 0xFFFFFFFF) {
      info.loop = SampleLoop{first.start, waveFamily ? first.end - 1 : first.end};
    }
  }

  // The frames the header promises, if the last of them can be read; else
  // those that can be decoded from the start.
  const sf_count_t claimed = sf.frames;
  if (claimed > 0 && claimed < SF_COUNT_MAX && state->canRead(claimed - 1)) {
    info.frames = static_cast<uint64_t>(claimed);
  } else {
    if (auto refused = state->reopen()) return *refused;
    info.frames = state->countFrames();
  }
  // Back to the first frame; the header is parsed again only where the
  // library cannot seek there.
  if (state->sf.seek(state->file, 0, SEEK_SET) != 0) {
    if (auto refused = state->reopen()) return *refused;
  }
  return SoundFile(std::move(state));
}

size_t SoundFile::readFrames(std::span<double> to) {
  State& s = *state_;
  const size_t channels = s.info.channels;
  const size_t want = std::min<uint64_t>(to.size() / channels, s.info.frames - s.delivered);
  if (want == 0) return 0;
  sf_count_t got = 0;
  if (s.own) {
    const WaveInfo& wave = *s.own;
    const std::span<const uint8_t> bytes = s.nextOwnFrames(want);
    const size_t width = wave.frameBytes / channels;
    got = static_cast<sf_count_t>(bytes.size() / wave.frameBytes);
    for (size_t i = 0; i < static_cast<size_t>(got) * channels; ++i) {
      to[i] = decodeSample(wave.encoding, &bytes[i * width]);
    }
  } else if (s.lowThreeOfFour) {
    s.words.resize(want * channels);
    got = s.sf.readfInt(s.file, s.words.data(), static_cast<sf_count_t>(want));
    for (size_t i = 0; i < static_cast<size_t>(std::max<sf_count_t>(got, 0)) * channels; ++i) {
      const auto sample = static_cast<int32_t>(static_cast<uint32_t>(s.words[i]) << 8);
      to[i] = sample / 2147483648.0;
    }
  } else {
    got = s.sf.readfDouble(s.file, to.data(), static_cast<sf_count_t>(want));
  }
  if (got <= 0) return 0;
  const auto frames = static_cast<size_t>(got);
  if (s.unsignedBytes) {
    // The import has always taken a byte of 0 in unsigned 8-bit data for
    // silence, as 128 is.
    for (size_t i = 0; i < frames * channels; ++i) {
      if (to[i] == -1.0) to[i] = 0.0;
    }
  }
  s.delivered += frames;
  return frames;
}

bool SoundFile::canReadPcm16(bool mix) const {
  const State& s = *state_;
  return s.own && s.own->encoding != SampleEncoding::Float32 && (!mix || s.own->channels <= 2);
}

size_t SoundFile::readPcm16(std::span<int16_t> to, bool mix) {
  State& s = *state_;
  const WaveInfo& wave = *s.own;
  const size_t channels = wave.channels;
  const size_t want = std::min<uint64_t>(to.size(), s.info.frames - s.delivered);
  if (want == 0) return 0;
  const std::span<const uint8_t> bytes = s.nextOwnFrames(want);
  const size_t frames = bytes.size() / wave.frameBytes;
  const size_t width = wave.frameBytes / channels;
  const uint8_t* p = bytes.data();
  // pcmFromUnit rounds down: an arithmetic shift. The mean of two is their
  // sum halved, exact in double precision as here.
  if (mix && channels == 2) {
    for (size_t i = 0; i < frames; ++i, p += wave.frameBytes) {
      const int64_t sum = int64_t{topSample(wave.encoding, p)} + topSample(wave.encoding, p + width);
      to[i] = static_cast<int16_t>(sum >> 17);
    }
  } else if (wave.encoding == SampleEncoding::Signed16 && channels == 1) {
    for (size_t i = 0; i < frames; ++i) to[i] = static_cast<int16_t>(endian::le16(p + 2 * i));
  } else {
    for (size_t i = 0; i < frames; ++i, p += wave.frameBytes) {
      to[i] = static_cast<int16_t>(topSample(wave.encoding, p) >> 16);
    }
  }
  s.delivered += frames;
  return frames;
}

std::variant<SoundInfo, SoundError> readSoundInfo(const std::filesystem::path& path) {
  auto opened = SoundFile::open(path);
  if (auto* refused = std::get_if<SoundError>(&opened)) return *refused;
  return std::get<SoundFile>(opened).info();
}

std::optional<int> soundFileBaseNote(const std::filesystem::path& path) {
  auto loaded = loadSndfile();
  const auto* sf = std::get_if<SndfileCalls>(&loaded);
  if (sf == nullptr) return std::nullopt;
  SF_INFO info{};
  SNDFILE* sound = sf->open(path.c_str(), SFM_READ, &info);
  if (sound == nullptr) return std::nullopt;
  SF_INSTRUMENT instrument{};
  std::optional<int> key;
  if (sf->command(sound, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
    const int note = static_cast<signed char>(instrument.basenote);
    if (note >= 0) key = note;
  }
  sf->close(sound);
  return key;
}

}  // namespace tonarc
