// Plain WAVE files decoded by tonarc's own reader and by libsndfile: the
// same info, the same frames to the bit, the same imported image. Files
// the reader leaves to the library are compared too, to show that they
// still reach it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/memory_blocks.h"
#include "support/scripted_prompts.h"
#include "support/wave_bytes.h"
#include "wave/sound_file.h"
#include "wave/sound_test_files.h"
#include "wave/wave_import.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const fs::path& path) {
  std::optional<PcFile> file = PcFile::openForReading(path);
  EXPECT_TRUE(file.has_value()) << path;
  if (!file) return {};
  std::vector<uint8_t> bytes(file->size());
  bytes.resize(file->readAt(0, bytes));
  return bytes;
}

std::variant<SoundFile, SoundError> openWith(const std::vector<uint8_t>& bytes, WaveDecoding d) {
  return SoundFile::open(std::make_unique<OwnedBytes>(bytes), d);
}

std::vector<double> allFrames(SoundFile& file) {
  std::vector<double> frames, piece(1000 * file.info().channels);
  for (size_t n; (n = file.readFrames(piece)) > 0;) {
    frames.insert(frames.end(), piece.begin(), piece.begin() + n * file.info().channels);
  }
  return frames;
}

// Bank A of a blank disk with the file imported as the tone of slot 0.
std::vector<uint8_t> importedDisk(const std::vector<uint8_t>& bytes, WaveDecoding d,
                                  const ImportOptions& options) {
  auto opened = openWith(bytes, d);
  if (!std::holds_alternative<SoundFile>(opened)) return {};
  auto file = std::make_shared<SoundFile>(std::move(std::get<SoundFile>(opened)));
  ImportSizing sizing = sizeForImport(file->info(), options);
  ImportBudget budget(uint64_t{kPcmUnitBytes} * kUnitsPerBank);
  sizing.cutTo(budget.cutSize().value_or(0));
  budget.add(sizing.size);
  StreamedTone tone("x.wav", "x.wav", static_cast<uint32_t>(sizing.size / 2), sizing.loopStart,
                    options);
  tone.opened = file;
  ScriptedPrompts prompts;
  MemoryVolume volume(std::vector<uint8_t>(kDiskBytes), prompts);
  std::array<uint8_t, kBlockBytes> ioBuffer{};
  std::array<uint8_t, kPcmBlockBytes> workBuffer{};
  struct : ImportProgress {
    void readingFile(std::string_view) override {}
  } progress;
  EXPECT_EQ(writeImportStream(*volume, std::span(&tone, 1), 0, 0, budget.unitCount(), ioBuffer,
                              workBuffer, progress),
            StreamResult::Written);
  return *volume.disk;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

std::vector<uint8_t> wave(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>& data,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& before = {},
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& after = {}) {
  std::vector<uint8_t> chunks;
  for (const auto& [tag, body] : before) putChunk(chunks, tag, body);
  putChunk(chunks, "fmt ", fmt);
  putChunk(chunks, "data", data);
  for (const auto& [tag, body] : after) putChunk(chunks, tag, body);
  return riffWave(chunks);
}

// Samples of `bytes` bytes each through the whole range, extremes first.
std::vector<uint8_t> sampleBytes(size_t count, int bytes) {
  std::vector<uint8_t> data;
  uint32_t v = 0x12345678;
  for (size_t i = 0; i < count; ++i) {
    uint32_t s = i == 0 ? 0x80000000u : i == 1 ? 0x7FFFFFFFu : i == 2 ? 0u : v;
    v = v * 1664525u + 1013904223u;
    s >>= 32 - 8 * bytes;
    for (int k = 0; k < bytes; ++k) data.push_back(static_cast<uint8_t>(s >> (8 * k)));
  }
  return data;
}

std::vector<uint8_t> floats(const std::vector<float>& values) {
  std::vector<uint8_t> data;
  for (float f : values) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    put32(data, bits);
  }
  return data;
}

std::vector<uint8_t> extensible(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> b = fmtBody(0xFFFE, channels, rate, bits);
  put16(b, 22);
  put16(b, bits);
  put32(b, channels == 2 ? 3 : 4);
  put16(b, code);
  for (uint8_t x : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
                    0x71}) {
    b.push_back(x);
  }
  return b;
}

std::vector<uint8_t> sampler(uint32_t loops, uint32_t type, uint32_t start, uint32_t end) {
  std::vector<uint8_t> b;
  for (uint32_t v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u, loops, 0u}) put32(b, v);
  for (uint32_t v : {1u, type, start, end, 0u, 0u}) put32(b, v);
  return b;
}

TEST(WaveDecoding, PlainFilesAreDecodedHereAsTheLibraryDecodesThem) {
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    bool plain;  // decoded here
  };
  std::vector<Case> cases;
  const auto pcm = [](uint16_t channels, uint32_t rate, uint16_t bits) {
    return fmtBody(1, channels, rate, bits);
  };
  cases.push_back({"16-bit mono", wave(pcm(1, 30000, 16), sampleBytes(5000, 2)), true});
  cases.push_back({"16-bit stereo 44.1 kHz", wave(pcm(2, 44100, 16), sampleBytes(8000, 2)), true});
  cases.push_back({"8-bit mono, an odd count with its pad byte",
                   wave(pcm(1, 22050, 8), [] {
                     std::vector<uint8_t> d = sampleBytes(3001, 1);
                     d[3] = 0, d[4] = 1, d[5] = 128, d[6] = 255;
                     return d;
                   }()),
                   true});
  cases.push_back({"8-bit stereo", wave(pcm(2, 11025, 8), sampleBytes(4000, 1)), true});
  cases.push_back({"24-bit mono 96 kHz", wave(pcm(1, 96000, 24), sampleBytes(3000, 3)), true});
  cases.push_back({"24-bit stereo", wave(pcm(2, 48000, 24), sampleBytes(6000, 3)), true});
  cases.push_back({"32-bit integer stereo", wave(pcm(2, 48000, 32), sampleBytes(2000, 4)), true});
  cases.push_back({"6 channels of 16 bits", wave(pcm(6, 48000, 16), sampleBytes(6000, 2)), true});
  cases.push_back({"float, beyond full scale too",
                   wave(fmtBody(3, 1, 44100, 32),
                        floats({0.0f, 1.0f, -1.0f, 1.5f, -1.5f, 0.99999f, -0.99999f, 1e-30f,
                                -0.5f / 32768, std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), 0.25f, -0.75f})),
                   true});
  cases.push_back({"float stereo", wave(fmtBody(3, 2, 48000, 32), floats([] {
                                          std::vector<float> v;
                                          for (int i = 0; i < 4000; ++i) {
                                            v.push_back(std::sin(i * 0.01f) * 0.9f);
                                          }
                                          return v;
                                        }())),
                   true});
  cases.push_back({"extensible 24-bit stereo",
                   wave(extensible(1, 2, 48000, 24), sampleBytes(4000, 3)), true});
  cases.push_back({"extensible float", wave(extensible(3, 1, 48000, 32), floats({0.5f, -0.25f})),
                   true});
  cases.push_back({"a format chunk of 18 bytes", wave([] {
                                                    std::vector<uint8_t> f = fmtBody(1, 1, 30000, 16);
                                                    put16(f, 0);
                                                    return f;
                                                  }(),
                                                  sampleBytes(1000, 2)),
                   true});
  cases.push_back({"a byte rate that does not fit", wave([] {
                                                        std::vector<uint8_t> f = fmtBody(1, 1, 30000, 16);
                                                        f[8] = 1;
                                                        return f;
                                                      }(),
                                                      sampleBytes(1000, 2)),
                   true});
  cases.push_back({"LIST, JUNK and fact chunks about it",
                   wave(pcm(1, 44100, 16), sampleBytes(2000, 2),
                        {{"JUNK", std::vector<uint8_t>(28)},
                         {"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 0}}},
                        {{"fact", {0xD0, 0x07, 0, 0}}, {"cue ", {0, 0, 0, 0}}}),
                   true});
  for (uint32_t type : {0u, 1u, 2u, 3u, 32u}) {
    cases.push_back({"a loop of type " + std::to_string(type),
                     wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {},
                          {{"smpl", sampler(1, type, 100, 2000)}}),
                     true});
  }
  cases.push_back({"a loop slot not in use",
                   wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {},
                        {{"smpl", sampler(1, 0, 0xFFFFFFFF, 2000)}}),
                   true});
  cases.push_back({"a loop whose end is all ones",
                   wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {},
                        {{"smpl", sampler(1, 0, 10, 0xFFFFFFFF)}}),
                   true});
  cases.push_back({"a loop past the samples",
                   wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {},
                        {{"smpl", sampler(1, 0, 5000, 9000)}}),
                   true});
  cases.push_back({"a sampler chunk before the format",
                   wave(pcm(2, 44100, 24), sampleBytes(3000, 3),
                        {{"smpl", sampler(1, 0, 50, 800)}}),
                   true});
  {
    std::vector<uint8_t> two = sampler(2, 0, 100, 2000);
    for (uint32_t v : {2u, 0u, 10u, 20u, 0u, 0u}) put32(two, v);
    cases.push_back({"two loops", wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {}, {{"smpl", two}}),
                     true});
    cases.push_back({"no loop", wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {},
                                     {{"smpl", sampler(0, 0, 100, 2000)}}),
                     true});
  }
  // Counts of loops the chunk does not hold are the library's to read.
  for (uint32_t loops : {2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    cases.push_back({"a sampler chunk that counts " + std::to_string(loops) + " loops",
                     wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {},
                          {{"smpl", sampler(loops, 0, 100, 2000)}}),
                     false});
  }
  {
    std::vector<uint8_t> shortSampler = sampler(1, 0, 100, 2000);
    shortSampler.resize(36);
    cases.push_back({"a sampler chunk without its loop",
                     wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {}, {{"smpl", shortSampler}}),
                     false});
  }
  // Left to the library.
  cases.push_back({"12 bits in two bytes", wave(pcm(1, 30000, 12), sampleBytes(1000, 2)), false});
  {
    std::vector<uint8_t> cut = wave(pcm(1, 30000, 16), sampleBytes(1000, 2));
    cut.resize(cut.size() - 101);
    cases.push_back({"a file cut short in its data", cut, false});
  }
  {
    std::vector<uint8_t> bytes = wave(pcm(1, 30000, 16), sampleBytes(1000, 2));
    bytes[4] += 2;
    cases.push_back({"a RIFF size that does not fit", bytes, false});
  }
  {
    std::vector<uint8_t> chunks;
    putChunk(chunks, "data", sampleBytes(1000, 2));
    putChunk(chunks, "fmt ", pcm(1, 30000, 16));
    cases.push_back({"the format after the data", riffWave(chunks), false});
  }
  cases.push_back({"a PEAK chunk", wave(fmtBody(3, 1, 44100, 32), floats({0.5f}),
                                         {{"PEAK", std::vector<uint8_t>(16)}}),
                   false});
  cases.push_back({"two sampler chunks",
                   wave(pcm(1, 44100, 16), sampleBytes(3000, 2), {},
                        {{"smpl", sampler(1, 0, 100, 2000)}, {"smpl", sampler(1, 0, 10, 20)}}),
                   false});
  cases.push_back({"a rate no one records", wave(pcm(1, 500, 16), sampleBytes(1000, 2)), false});
  cases.push_back({"written by libsndfile with a loop",
                   writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, rampSamples(3000, 1, 16),
                               {{100, 900}}}),
                   true});
  cases.push_back({"extensible written by libsndfile",
                   writeSound({SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 48000, rampSamples(3000, 2, 24)}),
                   true});
  for (const auto& entry : fs::directory_iterator(fs::path(TONARC_TEST_DATA) / "wav")) {
    cases.push_back({entry.path().filename().string(), fileBytes(entry.path()), false});
  }

  const ImportOptions keepFirst{Resampling::KeepSamples, 30000, ChannelUse::First};
  const ImportOptions keepMix{Resampling::KeepSamples, 30000, ChannelUse::Mix};
  const ImportOptions resampleMix{Resampling::ToToneRate, 30000, ChannelUse::Mix};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto own = openWith(c.bytes, WaveDecoding::Own);
    auto library = openWith(c.bytes, WaveDecoding::Library);
    ASSERT_EQ(own.index(), library.index());
    if (auto* refused = std::get_if<SoundError>(&library)) {
      EXPECT_EQ(std::get<SoundError>(own).message, refused->message);
      continue;
    }
    SoundFile& a = std::get<SoundFile>(own);
    SoundFile& b = std::get<SoundFile>(library);
    const bool isTestFile = c.what.find(".wav") != std::string::npos;
    if (!isTestFile) {
      EXPECT_EQ(a.decodedHere(), c.plain);
    }
    EXPECT_FALSE(b.decodedHere());
    EXPECT_EQ(a.info().format, b.info().format);
    EXPECT_EQ(a.info().bitsPerSample, b.info().bitsPerSample);
    EXPECT_EQ(a.info().sampleRate, b.info().sampleRate);
    EXPECT_EQ(a.info().channels, b.info().channels);
    EXPECT_EQ(a.info().frames, b.info().frames);
    ASSERT_EQ(a.info().loop.has_value(), b.info().loop.has_value());
    if (a.info().loop) {
      EXPECT_EQ(a.info().loop->start, b.info().loop->start);
      EXPECT_EQ(a.info().loop->end, b.info().loop->end);
    }
    EXPECT_TRUE(sameBits(allFrames(a), allFrames(b)));
    if (a.info().frames == 0) continue;
    for (const ImportOptions* options : {&keepFirst, &keepMix, &resampleMix}) {
      EXPECT_EQ(importedDisk(c.bytes, WaveDecoding::Own, *options),
                importedDisk(c.bytes, WaveDecoding::Library, *options));
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
