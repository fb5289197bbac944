// Sound files through libsndfile: real files from other programs, files
// libsndfile writes here, the odd ones it misreads, and damaged ones.

#include "wave/sound_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/wave_bytes.h"
#include "wave/sound_test_files.h"
#include "wave/wave_import.h"

// libvorbis keeps what it allocated for a stream that libsndfile then
// refuses to open (a truncated Ogg file): the library's leak, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kWaves = fs::path(TONARC_TEST_DATA) / "wav";

// G.711 mu-law, as the telephone standard decodes it to 16 bits.
int16_t muLaw(uint8_t byte) {
  const int u = ~byte & 0xFF;
  const int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return static_cast<int16_t>((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

SoundFile opened(std::variant<SoundFile, SoundError> result) {
  if (auto* refused = std::get_if<SoundError>(&result)) {
    ADD_FAILURE() << "refused: " << refused->message;
    return std::get<SoundFile>(openBytes(wave16({0})));
  }
  return std::move(std::get<SoundFile>(result));
}

constexpr ImportOptions kFirst{Resampling::KeepSamples, 30000, ChannelUse::First};
constexpr ImportOptions kMix{Resampling::KeepSamples, 30000, ChannelUse::Mix};

TEST(SoundFile, RealFilesGiveTheirFormatLoopAndSamples) {
  enum class Kind { U8, S16, S24, S32, F32, ULaw };
  struct Case {
    const char* file;
    const char* format;
    uint16_t bits;
    uint32_t rate;
    uint16_t channels;
    uint64_t frames;  // that the file holds
    std::optional<SampleLoop> loop;
    // Where the samples lie, to decode them here for comparison.
    uint64_t dataOffset;
    int frameBytes;
    Kind kind;
  };
  const Case cases[] = {
      {"root_key_62.wav", "WAVE 16-bit integer", 16, 44100, 1, 2198, {}, 176, 2, Kind::S16},
      {"looped_flute.wav", "WAVE 16-bit integer", 16, 44100, 2, 186582, SampleLoop{77554, 186581},
       44, 4, Kind::S16},
      {"listChunkInHeader.wav",
       "WAVE 24-bit integer",
       24,
       44100,
       2,
       15318,
       {},
       12288,
       6,
       Kind::S24},
      {"8bit.wav", "WAVE 8-bit unsigned", 8, 44100, 1, 88200, {}, 44, 1, Kind::U8},
      {"kick-16b441k.wav", "WAVE 16-bit integer", 16, 44100, 2, 7782, {}, 44, 4, Kind::S16},
      {"M1F1-int12WE-AFsp.wav", "WAVE 16-bit integer", 16, 8000, 2, 23493, {}, 68, 4, Kind::S16},
      {"pluck-pcm8.wav", "WAVE 8-bit unsigned", 8, 11025, 2, 3307, {}, 142, 2, Kind::U8},
      {"pluck-pcm16.wav", "WAVE 16-bit integer", 16, 11025, 2, 3307, {}, 142, 4, Kind::S16},
      {"pluck-pcm24.wav", "WAVE 24-bit integer", 24, 11025, 2, 3307, {}, 142, 6, Kind::S24},
      {"test-8000Hz-le-2ch-1byteu.wav",
       "WAVE 8-bit unsigned",
       8,
       8000,
       2,
       800,
       {},
       44,
       2,
       Kind::U8},
      {"test-44100Hz-le-1ch-4bytes-early-eof.wav",
       "WAVE 32-bit integer",
       32,
       44100,
       1,
       236,
       {},
       80,
       4,
       Kind::S32},
      {"test-44100Hz-2ch-32bit-float-le.wav",
       "WAVE 32-bit float",
       32,
       44100,
       2,
       441,
       {},
       58,
       8,
       Kind::F32},
      {"test-8000Hz-le-1ch-1byte-ulaw.wav", "WAVE mu-law", 8, 8000, 1, 9, {}, 60, 1, Kind::ULaw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = ScratchDir::read(kWaves / c.file);
    ASSERT_FALSE(bytes.empty());
    SoundFile file = opened(SoundFile::open(kWaves / c.file));
    const SoundInfo& info = file.info();
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.bitsPerSample, c.bits);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.frames, c.frames);
    ASSERT_EQ(info.loop.has_value(), c.loop.has_value());
    if (c.loop) {
      EXPECT_EQ(info.loop->start, c.loop->start);
      EXPECT_EQ(info.loop->end, c.loop->end);
    }
    // Kept as they are, the file's frames are the tone's, cut at the loop's end.
    ImportSizing sizing = sizeForImport(info, kFirst);
    EXPECT_EQ(sizing.fileSize, 2 * c.frames);
    EXPECT_EQ(sizing.size, 2 * (c.loop ? c.loop->end : c.frames));
    EXPECT_EQ(sizing.loopStart, c.loop ? std::optional(c.loop->start) : std::nullopt);
    EXPECT_EQ(sizing.rate, c.rate);

    // Each channel's sample at full scale 2^31, decoded here from the bytes.
    auto sample = [&](uint64_t frame, int channel) -> double {
      const int width = c.frameBytes / c.channels;
      const uint8_t* p = bytes.data() + c.dataOffset + frame * c.frameBytes + channel * width;
      switch (c.kind) {
        case Kind::U8:
          return p[0] == 0 ? 0 : (p[0] - 128) * 16777216.0;
        case Kind::S16:
          return static_cast<int16_t>(p[0] | (p[1] << 8)) * 65536.0;
        case Kind::S24:
          return static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (uint32_t{p[2]} << 24)) * 1.0;
        case Kind::S32:
          return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24));
        case Kind::F32: {
          float x;
          std::memcpy(&x, p, 4);
          return std::clamp(double{x}, -1.0, 32767.0 / 32768) * 2147483648.0;
        }
        case Kind::ULaw:
          return muLaw(p[0]) * 65536.0;
      }
      return 0;
    };
    std::vector<uint16_t> first, mix;
    const uint64_t n = std::min<uint64_t>(c.frames, 64);
    for (uint64_t i = 0; i < n; ++i) {
      double sum = 0;
      for (int k = 0; k < c.channels; ++k) sum += sample(i, k);
      first.push_back(word12(static_cast<int16_t>(std::floor(sample(i, 0) / 65536))));
      mix.push_back(word12(static_cast<int16_t>(std::floor(sum / c.channels / 65536))));
    }
    std::vector<uint16_t> gotFirst, gotMix;
    for (int16_t s : toneSamples(std::move(file), kFirst)) gotFirst.push_back(word12(s));
    for (int16_t s : toneSamples(opened(SoundFile::open(kWaves / c.file)), kMix)) {
      gotMix.push_back(word12(s));
    }
    ASSERT_EQ(gotFirst.size(), c.frames);
    ASSERT_EQ(gotMix.size(), c.frames);
    gotFirst.resize(n);
    gotMix.resize(n);
    EXPECT_EQ(gotFirst, first);
    EXPECT_EQ(gotMix, mix);
  }
}

// 24-bit samples in four bytes each under a format-1 header that says 24
// bits: in the low three bytes with their sign or zero above, as ALSA's
// arecord writes them, or in the high three.
enum class Layout { LowSigned, LowZero, High };
std::vector<uint8_t> fourByte24(const std::vector<int32_t>& samples, uint16_t channels,
                                Layout layout, bool fmtAfterData = false) {
  std::vector<uint8_t> fmt = fmtBody(1, channels, 48000, 24);
  fmt[12] = static_cast<uint8_t>(4 * channels);  // block align
  std::vector<uint8_t> data;
  for (int32_t s : samples) {
    const auto low = static_cast<uint32_t>(s >> 8);
    put32(data, layout == Layout::High      ? static_cast<uint32_t>(s)
                : layout == Layout::LowZero ? low & 0xFFFFFF
                                            : low);
  }
  std::vector<uint8_t> chunks;
  if (!fmtAfterData) putChunk(chunks, "fmt ", fmt);
  putChunk(chunks, "data", data);
  if (fmtAfterData) putChunk(chunks, "fmt ", fmt);
  return riffWave(chunks);
}

// WAVE_FORMAT_EXTENSIBLE as libsndfile writes it, with the valid bits set to 0.
std::vector<uint8_t> noValidBits(std::vector<uint8_t> wave) {
  for (size_t i = 12; i + 8 < wave.size(); i += 8 + get32(wave, i + 4)) {
    if (std::memcmp(wave.data() + i, "fmt ", 4) == 0) {
      EXPECT_EQ(get16(wave, i + 8), 0xFFFE);
      wave[i + 8 + 18] = wave[i + 8 + 19] = 0;
      return wave;
    }
  }
  ADD_FAILURE() << "no format chunk";
  return wave;
}

TEST(SoundFile, FilesOfEveryKindGiveTheirFormatLoopAndSamples) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> written;  // interleaved, at full scale 2^31
    const char* format;
    uint16_t bits;
    uint32_t rate;
    uint16_t channels;
    std::optional<SampleLoop> loop;
    int tolerance = 0;  // of a lossy format, in 16-bit steps
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, SoundSpec spec, const char* format, uint16_t bits,
                 std::optional<SampleLoop> loop = {}, int tolerance = 0) {
    std::vector<uint8_t> bytes = writeSound(spec);
    cases.push_back({what, std::move(bytes), spec.samples, format, bits,
                     static_cast<uint32_t>(spec.rate), static_cast<uint16_t>(spec.channels), loop,
                     tolerance});
  };
  add("AIFF with a loop from its INST and MARK chunks",
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
       1,
       44100,
       rampSamples(2000, 1, 16),
       {},
       aiffLoopChunks(100, 900)},
      "AIFF 16-bit integer", 16, SampleLoop{100, 900});
  add("AIFC float", {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 22050, rampSamples(1000, 2, 24)},
      "AIFF 32-bit float", 32);
  add("AIFF 8-bit: signed, so -128 is a sample like any other",
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 8000, {INT32_MIN, 0, 0x7F000000, INT32_MIN}},
      "AIFF 8-bit integer", 8);
  add("FLAC 16-bit stereo", {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, rampSamples(5000, 2, 16)},
      "FLAC 16-bit integer", 16);
  add("FLAC 24-bit", {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 96000, rampSamples(5000, 1, 24)},
      "FLAC 24-bit integer", 24);
  add("24-bit stereo 44.1 kHz with a sampler loop",
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, rampSamples(3000, 2, 24), {{100, 900}}},
      "WAVE 24-bit integer", 24, SampleLoop{100, 899});
  add("64-bit float", {SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 48000, rampSamples(1000, 1, 32)},
      "WAVE 64-bit float", 64);
  add("32-bit integer", {SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 32000, rampSamples(1000, 2, 32)},
      "WAVE 32-bit integer", 32);
  add("mu-law", {SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, sineSamples(800, 1, 8000, 440)},
      "WAVE mu-law", 8, {}, 600);
  add("A-law", {SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000, sineSamples(800, 1, 8000, 440)},
      "WAVE A-law", 8, {}, 600);
  add("Ogg Vorbis", {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, sineSamples(20000, 2, 44100, 440)},
      "Ogg Vorbis", 0, {}, 400);
  {
    SoundSpec spec{SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 48000, rampSamples(1000, 2, 24)};
    cases.push_back({"extensible with 0 valid bits",
                     noValidBits(writeSound(spec)),
                     spec.samples,
                     "WAVE 24-bit integer",
                     24,
                     48000,
                     2,
                     {}});
  }
  {
    std::vector<int32_t> s = rampSamples(1000, 2, 24);
    cases.push_back({"24 bits in the low three bytes of four, their sign above",
                     fourByte24(s, 2, Layout::LowSigned),
                     s,
                     "WAVE 24-bit integer",
                     24,
                     48000,
                     2,
                     {}});
    cases.push_back({"24 bits in the low three bytes of four, zero above",
                     fourByte24(s, 1, Layout::LowZero),
                     s,
                     "WAVE 24-bit integer",
                     24,
                     48000,
                     1,
                     {}});
    cases.push_back({"24 bits in the high three bytes of four",
                     fourByte24(s, 2, Layout::High),
                     s,
                     "WAVE 24-bit integer",
                     24,
                     48000,
                     2,
                     {}});
    cases.push_back({"the same with the format chunk after the data",
                     fourByte24(s, 2, Layout::LowSigned, true),
                     s,
                     "WAVE 24-bit integer",
                     24,
                     48000,
                     2,
                     {}});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundFile file = opened(openBytes(c.bytes));
    const SoundInfo& info = file.info();
    const uint64_t frames = c.written.size() / c.channels;
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.bitsPerSample, c.bits);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.frames, frames);
    ASSERT_EQ(info.loop.has_value(), c.loop.has_value());
    if (c.loop) {
      EXPECT_EQ(info.loop->start, c.loop->start);
      EXPECT_EQ(info.loop->end, c.loop->end);
      ImportSizing sizing = sizeForImport(info, kFirst);
      EXPECT_EQ(sizing.size, 2 * c.loop->end);
      EXPECT_EQ(sizing.loopStart, c.loop->start);
    }
    const std::vector<int16_t> first = toneSamples(std::move(file), kFirst);
    const std::vector<int16_t> mix = toneSamples(opened(openBytes(c.bytes)), kMix);
    ASSERT_EQ(first.size(), frames);
    ASSERT_EQ(mix.size(), frames);
    for (size_t i = 0; i < std::min<size_t>(frames, 300); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      double sum = 0;
      for (int k = 0; k < c.channels; ++k) sum += c.written[i * c.channels + k];
      const auto wantFirst = static_cast<int16_t>(c.written[i * c.channels] >> 16);
      const auto wantMix = static_cast<int16_t>(std::floor(sum / c.channels / 65536));
      if (c.tolerance == 0) {
        ASSERT_EQ(word12(first[i]), word12(wantFirst));
        ASSERT_EQ(word12(mix[i]), word12(wantMix));
      } else {
        ASSERT_NEAR(first[i], wantFirst, c.tolerance);
        ASSERT_NEAR(mix[i], wantMix, c.tolerance);
      }
    }
  }
}

std::vector<int16_t> pcm16(const std::vector<int32_t>& samples) {
  std::vector<int16_t> s;
  for (int32_t v : samples) s.push_back(static_cast<int16_t>(v >> 16));
  return s;
}

// An RF64 file of 16-bit mono samples whose ds64 chunk claims `claimed` data bytes.
std::vector<uint8_t> rf64(const std::vector<int16_t>& samples, uint64_t claimed) {
  std::vector<uint8_t> v, ds64, data;
  for (uint64_t x : {uint64_t{0}, claimed, claimed / 2}) {
    put32(ds64, static_cast<uint32_t>(x));
    put32(ds64, static_cast<uint32_t>(x >> 32));
  }
  put32(ds64, 0);
  for (int16_t s : samples) put16(data, static_cast<uint16_t>(s));
  putTag(v, "RF64");
  put32(v, 0xFFFFFFFF);
  putTag(v, "WAVE");
  putChunk(v, "ds64", ds64);
  putChunk(v, "fmt ", fmtBody(1, 1, 44100, 16));
  putTag(v, "data");
  put32(v, 0xFFFFFFFF);
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

TEST(SoundFile, DamagedFilesAreReadForWhatTheyHoldOrRefused) {
  enum class Expect { Holds, HoldsFewer, Refused };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Expect expect;
    uint64_t frames = 0;           // Holds: exactly these; HoldsFewer: fewer than these
    std::vector<int16_t> samples;  // that the frames held begin with
    SoundError::Kind kind = SoundError::Kind::Damaged;
    std::string message;
  };
  const std::vector<int32_t> ramp = rampSamples(1000, 1, 16);
  const std::vector<int16_t> pcm = pcm16(ramp);
  std::vector<Case> cases;
  {
    std::vector<uint8_t> w = wave16(pcm);
    w.resize(44 + 2 * 600 + 1);
    cases.push_back({"WAVE ending inside its data", w, Expect::Holds, 600, pcm, {}, ""});
  }
  for (uint32_t claim : {0xFFFFFFFFu, 4000u}) {
    std::vector<uint8_t> w = wave16(pcm);
    std::vector<uint8_t> size;
    put32(size, claim);
    std::copy(size.begin(), size.end(), w.begin() + 40);
    cases.push_back(
        {"WAVE data chunk claiming more than the file holds", w, Expect::Holds, 1000, pcm, {}, ""});
  }
  cases.push_back({"RF64 claiming 5 GiB of data",
                   rf64(pcm, uint64_t{5} << 30),
                   Expect::Holds,
                   1000,
                   pcm,
                   {},
                   ""});
  {
    std::vector<uint8_t> a = writeSound({SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100, ramp});
    a.resize(a.size() - 2 * 300 - 1);
    cases.push_back({"AIFF ending inside its data", a, Expect::Holds, 699, pcm, {}, ""});
  }
  const std::vector<int32_t> long16 = rampSamples(20000, 1, 16);
  const std::vector<uint8_t> flac =
      writeSound({SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, long16});
  {
    std::vector<uint8_t> f = flac;
    f.resize(f.size() / 2);
    cases.push_back({"FLAC cut in half", f, Expect::HoldsFewer, 20000, pcm16(long16), {}, ""});
  }
  {
    // STREAMINFO's 36-bit sample count, all ones.
    std::vector<uint8_t> f = flac;
    ASSERT_EQ(std::memcmp(f.data(), "fLaC", 4), 0);
    f[8 + 13] |= 0x0F;
    std::fill(f.begin() + 8 + 14, f.begin() + 8 + 18, 0xFF);
    cases.push_back(
        {"FLAC claiming 2^36 - 1 frames", f, Expect::Holds, 20000, pcm16(long16), {}, ""});
  }
  {
    std::vector<uint8_t> o =
        writeSound({SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, sineSamples(20000, 1, 44100, 440)});
    o.resize(o.size() / 2);
    cases.push_back({"Ogg Vorbis cut in half",
                     o,
                     Expect::Refused,
                     0,
                     {},
                     SoundError::Kind::Damaged,
                     "Supported file format but file is malformed."});
  }
  cases.push_back({"text",
                   std::vector<uint8_t>(300, 'x'),
                   Expect::Refused,
                   0,
                   {},
                   SoundError::Kind::NotSound,
                   "Format not recognised."});
  cases.push_back({"nothing",
                   {},
                   Expect::Refused,
                   0,
                   {},
                   SoundError::Kind::NotSound,
                   "Format not recognised."});
  {
    std::vector<uint8_t> fmt = fmtBody(1, 1, 44100, 16), c;
    fmt[12] = 3;
    putChunk(c, "fmt ", fmt);
    putChunk(c, "data", std::vector<uint8_t>(30));
    cases.push_back({"WAVE of 3-byte frames for one 16-bit channel",
                     riffWave(c),
                     Expect::Refused,
                     0,
                     {},
                     SoundError::Kind::Damaged,
                     "Wave format chunk is damaged: 3 bytes a frame for 1 x 16 bits!"});
  }
  {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 1, 44100, 16));
    cases.push_back({"WAVE without data",
                     riffWave(c),
                     Expect::Refused,
                     0,
                     {},
                     SoundError::Kind::Unsupported,
                     "Error in WAV file. No 'data' chunk marker."});
  }
  {
    std::vector<uint8_t> fmt = fmtBody(0xFFFE, 1, 44100, 16), c;
    put16(fmt, 22);
    put16(fmt, 16);
    put32(fmt, 4);
    for (int i = 0; i < 16; ++i) fmt.push_back(static_cast<uint8_t>(0x40 + i));
    putChunk(c, "fmt ", fmt);
    putChunk(c, "data", std::vector<uint8_t>(30));
    cases.push_back({"extensible of a foreign subtype",
                     riffWave(c),
                     Expect::Refused,
                     0,
                     {},
                     SoundError::Kind::Unsupported,
                     "File contains data in an unimplemented format."});
  }
  for (auto [rate, message] : {std::pair{0u, "Internal error : SF_INFO struct incomplete."},
                               std::pair{2000000u, "Sample rate of 2000000 Hz cannot be read!"}}) {
    std::vector<uint8_t> c;
    putChunk(c, "fmt ", fmtBody(1, 1, rate, 16));
    putChunk(c, "data", std::vector<uint8_t>(30));
    cases.push_back({"absurd sample rate",
                     riffWave(c),
                     Expect::Refused,
                     0,
                     {},
                     SoundError::Kind::Unsupported,
                     message});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = openBytes(c.bytes);
    if (c.expect == Expect::Refused) {
      ASSERT_TRUE(std::holds_alternative<SoundError>(result));
      EXPECT_EQ(std::get<SoundError>(result).kind, c.kind);
      EXPECT_EQ(std::get<SoundError>(result).message, c.message);
      continue;
    }
    SoundFile file = opened(std::move(result));
    const uint64_t frames = file.info().frames;
    if (c.expect == Expect::Holds) {
      EXPECT_EQ(frames, c.frames);
    } else {
      EXPECT_GT(frames, 0u);
      EXPECT_LT(frames, c.frames);
    }
    // Every frame counted decodes, and is the frame that was written.
    std::vector<int16_t> got = toneSamples(std::move(file), kFirst);
    ASSERT_EQ(got.size(), frames);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], c.samples[i]) << "frame " << i;
  }
}

}  // namespace
}  // namespace tonarc::testing
