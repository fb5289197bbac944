// Sound files of every kind the reader takes, made by libsndfile, through
// the whole import: the tone each becomes (name, bank, units, addresses,
// loop, rate code) and the samples its units hold as 12-bit words.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/catalogue_check.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "support/wave_bytes.h"
#include "tones/import.h"
#include "tones/tone_volumes.h"
#include "volume/tone_record.h"
#include "wave/sound_test_files.h"

namespace tonarc::testing {
namespace {

// Where the samples a tone should hold come from.
enum class Expect : uint8_t {
  Exact,    // the generated samples themselves, which the format stores exactly
  Decoded,  // what libsndfile decodes of a lossy format, to 16 bits
  Length,   // resampled: the length and the places only
};

struct Case {
  const char* file;
  int format;
  int channels;
  int rate;
  size_t frames;
  std::optional<std::pair<uint32_t, uint32_t>> waveLoop;  // as libsndfile writes it
  std::optional<std::pair<uint32_t, uint32_t>> aiffLoop;  // markers of an INST sustain loop
  RateChoice rateAnswer;
  ChannelChoice channelAnswer;
  Expect expect;
  // The tone.
  const char* name;
  uint32_t samples;
  std::optional<uint32_t> loopStart;
  uint8_t rateCode;
};

constexpr auto kWav = SF_FORMAT_WAV, kAiff = SF_FORMAT_AIFF, kFlac = SF_FORMAT_FLAC;

const Case kCases[] = {
    {"u8-mono.wav",
     kWav | SF_FORMAT_PCM_U8,
     1,
     30000,
     3000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Exact,
     "u8-mono",
     3000,
     {},
     0},
    {"Flute 44k1 stereo.wav",
     kWav | SF_FORMAT_PCM_16,
     2,
     44100,
     5000,
     {{1000, 4001}},
     {},
     RateChoice::Keep,
     ChannelChoice::First,
     Expect::Exact,
     "Flute 44",
     4000,
     1000,
     0},
    {"half.wav",
     kWav | SF_FORMAT_PCM_24,
     1,
     15000,
     2000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Exact,
     "half",
     2000,
     {},
     1},
    {"int32.wav",
     kWav | SF_FORMAT_PCM_32,
     2,
     30000,
     2000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::Mix,
     Expect::Exact,
     "int32",
     2000,
     {},
     0},
    {"float.wav",
     kWav | SF_FORMAT_FLOAT,
     1,
     30000,
     1500,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Exact,
     "float",
     1500,
     {},
     0},
    {"double.wav",
     kWav | SF_FORMAT_DOUBLE,
     2,
     30000,
     1500,
     {{200, 1201}},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Exact,
     "double",
     1200,
     200,
     0},
    {"extensible.wav",
     SF_FORMAT_WAVEX | SF_FORMAT_PCM_24,
     2,
     30000,
     2500,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Exact,
     "extensib",
     2500,
     {},
     0},
    {"mulaw.wav",
     kWav | SF_FORMAT_ULAW,
     1,
     30000,
     2000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Decoded,
     "mulaw",
     2000,
     {},
     0},
    {"alaw.wav",
     kWav | SF_FORMAT_ALAW,
     2,
     30000,
     2000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::Mix,
     Expect::Decoded,
     "alaw",
     2000,
     {},
     0},
    {"mac.aiff",
     kAiff | SF_FORMAT_PCM_16,
     1,
     30000,
     3000,
     {},
     {{500, 2500}},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Exact,
     "mac",
     2500,
     500,
     0},
    {"aifc.aif",
     kAiff | SF_FORMAT_FLOAT,
     2,
     30000,
     1000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::Mix,
     Expect::Exact,
     "aifc",
     1000,
     {},
     0},
    {"lossless.flac",
     kFlac | SF_FORMAT_PCM_24,
     2,
     30000,
     3000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Exact,
     "lossless",
     3000,
     {},
     0},
    {"vorbis.ogg",
     SF_FORMAT_OGG | SF_FORMAT_VORBIS,
     1,
     30000,
     6000,
     {},
     {},
     RateChoice::To30k,
     ChannelChoice::First,
     Expect::Decoded,
     "vorbis",
     6000,
     {},
     0},
    // 48 kHz to 30 kHz: 4800 frames kept up to the loop's end (its last
    // frame is 4799), 3000 at the tone's rate; the loop from 1600 to 1000.
    {"studio.wav",
     kWav | SF_FORMAT_PCM_24,
     2,
     48000,
     6000,
     {{1600, 4800}},
     {},
     RateChoice::To30k,
     ChannelChoice::Mix,
     Expect::Length,
     "studio",
     3000,
     1000,
     0},
    {"cd.flac",
     kFlac | SF_FORMAT_PCM_16,
     1,
     44100,
     4410,
     {},
     {},
     RateChoice::To15k,
     ChannelChoice::First,
     Expect::Length,
     "cd",
     1500,
     {},
     1},
    {"keep48.aiff",
     kAiff | SF_FORMAT_PCM_24,
     1,
     48000,
     960,
     {},
     {{96, 480}},
     RateChoice::Keep,
     ChannelChoice::First,
     Expect::Exact,
     "keep48",
     480,
     96,
     0},
};

// The samples a file holds as its tone takes them, 16-bit: its first
// channel or the mix, from the generated values or from libsndfile's decode.
std::vector<int16_t> expectedSamples(const Case& c, const std::vector<int32_t>& generated,
                                     const std::vector<uint8_t>& bytes) {
  std::vector<double> frames;
  if (c.expect == Expect::Exact) {
    for (int32_t v : generated) frames.push_back(v / 2147483648.0);
    if ((c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8) {
      // A byte of 0 is silence, as 128 is.
      for (double& x : frames) x = x == -1.0 ? 0.0 : x;
    }
  } else {
    auto opened = SoundFile::open(std::make_unique<OwnedBytes>(bytes));
    SoundFile& file = std::get<SoundFile>(opened);
    frames.resize(file.info().frames * static_cast<size_t>(c.channels));
    frames.resize(file.readFrames(frames) * static_cast<size_t>(c.channels));
  }
  std::vector<int16_t> out;
  for (size_t i = 0; i + static_cast<size_t>(c.channels) <= frames.size();
       i += static_cast<size_t>(c.channels)) {
    double x = frames[i];
    if (c.channelAnswer == ChannelChoice::Mix) {
      double sum = 0;
      for (int k = 0; k < c.channels; ++k) sum += frames[i + static_cast<size_t>(k)];
      x = sum / c.channels;
    }
    out.push_back(pcmFromUnit(x));
  }
  return out;
}

TEST(SoundImport, EveryKindOfFileBecomesItsToneWithItsSamples) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    // Bank A holds a tone in units 0-1: the new tone begins at unit 2.
    DiskBuilder disk;
    disk.tone(0, "OLD", 0, 0, 2);
    ScriptedPrompts prompts;
    MemoryVolume volume = openMemory(disk, prompts);

    const int bits = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 ? 8 : 16;
    const std::vector<int32_t> generated = c.expect == Expect::Length
                                               ? sineSamples(c.frames, c.channels, c.rate, 500)
                                               : rampSamples(c.frames, c.channels, bits);
    std::vector<ExtraChunk> chunks;
    if (c.aiffLoop) chunks = aiffLoopChunks(c.aiffLoop->first, c.aiffLoop->second);
    const std::vector<uint8_t> bytes =
        writeSound({c.format, c.channels, c.rate, generated, c.waveLoop, chunks});
    ASSERT_FALSE(bytes.empty());

    ScriptedImport questions;
    questions.bank = BankChoice::A;
    questions.rate = c.rateAnswer;
    questions.channels = c.channelAnswer;
    questions.files = {dir.write(c.file, bytes)};
    ImportReport report = importWaveFiles(*volume, 1, questions);
    ASSERT_EQ(report.status, ImportReport::Status::Imported)
        << (report.badFile ? report.badFile->describe() : "");

    const uint8_t* b = volume->toneBlock(1);
    std::string name(reinterpret_cast<const char*>(b), 8);
    EXPECT_EQ(name, (std::string(c.name) + "        ").substr(0, 8));
    EXPECT_EQ(b[tone::kMainTone], 1);
    EXPECT_EQ(b[tone::kSubtone], 0);
    EXPECT_EQ(b[tone::kBank], 0);
    EXPECT_EQ(b[tone::kFirstUnit], 2);
    EXPECT_EQ(b[tone::kUnitCount], (2 * (c.samples + 1) + kPcmUnitBytes - 1) / kPcmUnitBytes);
    EXPECT_EQ(b[tone::kRateCode], c.rateCode);
    EXPECT_EQ(readSampleAddress(b, tone::kStart), 0u);
    EXPECT_EQ(readSampleAddress(b, tone::kEnd), c.samples);
    EXPECT_EQ(readSampleAddress(b, tone::kLoop), c.loopStart.value_or(0));
    EXPECT_EQ(b[tone::kLoopMode], c.loopStart ? 0 : 2);
    EXPECT_EQ(catalogueProblems(*volume.disk), "");
    EXPECT_EQ(bufferDifference(*volume, *volume.disk), "");

    if (c.expect == Expect::Length) continue;
    std::vector<int16_t> want = expectedSamples(c, generated, bytes);
    ASSERT_GE(want.size(), c.samples);
    for (uint32_t a = 0; a < c.samples; ++a) {
      ASSERT_EQ(diskSample(*volume.disk, 0, 2, a), word12(want[a])) << "sample " << a;
    }
    // The extra slot: the loop point's sample, or the last one again.
    const int16_t extra = want[c.loopStart ? *c.loopStart : c.samples - 1];
    EXPECT_EQ(diskSample(*volume.disk, 0, 2, c.samples), word12(extra));
  }
}

// A resampled tone keeps the pitch of its file, wherever its loop lies.
TEST(SoundImport, AResampledToneSoundsAtTheFilesPitch) {
  ScratchDir dir;
  DiskBuilder disk;
  ScriptedPrompts prompts;
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedImport questions;
  questions.bank = BankChoice::B;
  questions.channels = ChannelChoice::Mix;
  questions.files = {dir.write(
      "a440.wav", writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100,
                              sineSamples(44100, 2, 44100, 440), std::pair{4410u, 39690u}}))};
  ImportReport report = importWaveFiles(*volume, 0, questions);
  ASSERT_EQ(report.status, ImportReport::Status::Imported);
  // 0.1 s to 0.9 s at 30 kHz.
  EXPECT_EQ(readSampleAddress(volume->toneBlock(0), tone::kLoop), 3000u);
  EXPECT_EQ(readSampleAddress(volume->toneBlock(0), tone::kEnd), 27000u);
  size_t crossings = 0, first = 0, last = 0;
  int16_t before = static_cast<int16_t>(diskSample(*volume.disk, 1, 0, 3000));
  for (uint32_t a = 3001; a < 24000; ++a) {
    const auto now = static_cast<int16_t>(diskSample(*volume.disk, 1, 0, a));
    if ((before < 0) != (now < 0)) {
      if (crossings++ == 0) first = a;
      last = a;
    }
    before = now;
  }
  const double hz = (crossings - 1) / 2.0 * 30000 / static_cast<double>(last - first);
  EXPECT_NEAR(hz, 440, 440 * 0.002);
}

}  // namespace
}  // namespace tonarc::testing
