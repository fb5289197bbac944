// The samples a tone takes from a sound file: resampled or not, first
// channel or mix, how an import sizes them, and the stream that writes them.

#include "wave/sound_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "support/memory_blocks.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/wave_bytes.h"
#include "wave/sound_measures.h"
#include "wave/sound_test_files.h"
#include "wave/wave_import.h"

namespace tonarc::testing {
namespace {

SoundFile opened(std::vector<uint8_t> bytes) {
  auto result = openBytes(std::move(bytes));
  if (auto* refused = std::get_if<SoundError>(&result)) {
    ADD_FAILURE() << "refused: " << refused->message;
    return std::get<SoundFile>(openBytes(wave16({0})));
  }
  return std::move(std::get<SoundFile>(result));
}

// The frequency of a sine in `samples` at `rate`, from its zero crossings
// over the middle 80 %, away from the resampler's edges.
double frequencyOf(const std::vector<int16_t>& samples, uint32_t rate) {
  const size_t from = samples.size() / 10, to = samples.size() - samples.size() / 10;
  size_t first = 0, last = 0, crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // Two crossings a period, between the first crossing and the last.
  return (crossings - 1) / 2.0 * rate / static_cast<double>(last - first);
}

// The root mean square over the same middle part.
double rmsOf(const std::vector<int16_t>& samples) {
  const size_t from = samples.size() / 10, to = samples.size() - samples.size() / 10;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(SoundSamples, AUnitSampleRoundsDownAndClipsToSixteenBits) {
  const double step = 1.0 / 32768.0;
  const struct {
    double in;
    int16_t out;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.5 * step, 0},
      {-0.5 * step, -1},
      {-step, -1},
      {-1.5 * step, -2},
      {32766.5 * step, 32766},
      {32767.5 * step, 32767},
      {1.0, 32767},
      {7.0, 32767},
      {-1.0, -32768},
      {-1.0 - step, -32768},
      {-7.0, -32768},
      {HUGE_VAL, 32767},
      {-HUGE_VAL, -32768},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pcmFromUnit(c.in), c.out) << c.in;
}

TEST(SoundSamples, ResampledSineKeepsItsPitchAndGetsTheLengthOfTheNewRate) {
  struct Case {
    int format;
    int fileRate;
    uint32_t toneRate;
    double hz;
    size_t frames;
    int channels;
    ChannelUse use;
    uint64_t length;  // at the tone's rate, rounded half up
  };
  const Case cases[] = {
      {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 30000, 1000, 48000, 2, ChannelUse::First, 30000},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 30000, 440, 44100, 1, ChannelUse::First, 30000},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 30000, 3000, 12345, 1, ChannelUse::First, 8398},
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 30000, 1000, 22050, 2, ChannelUse::Mix, 30000},
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 8000, 15000, 500, 8000, 1, ChannelUse::First, 15000},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 15000, 2000, 22050, 2, ChannelUse::Mix, 7500},
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 30000, 2500, 30001, 1, ChannelUse::First, 18751},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileRate) + " Hz to " + std::to_string(c.toneRate) + " Hz, " +
                 std::to_string(c.frames) + " frames");
    SoundSpec spec(c.format, c.channels, c.fileRate,
                   sineSamples(c.frames, c.channels, c.fileRate, c.hz));
    const ImportOptions options{Resampling::ToToneRate, c.toneRate, c.use};
    SoundFile file = opened(writeSound(spec));
    EXPECT_EQ(sizeForImport(file.info(), options).fileSize, 2 * c.length);
    std::vector<int16_t> samples = toneSamples(std::move(file), options);
    ASSERT_EQ(samples.size(), c.length);
    EXPECT_NEAR(frequencyOf(samples, c.toneRate), c.hz, c.hz * 0.002);
    // Half of full scale stays half of full scale.
    EXPECT_NEAR(rmsOf(samples), 16384 / std::sqrt(2.0), 16384 * 0.01);
  }
}

TEST(SoundSamples, SamplesAtTheToneRateOrKeptAreTheFilesOwn) {
  const std::vector<int32_t> ramp = rampSamples(5000, 2, 16);
  std::vector<int16_t> want;
  for (size_t i = 0; i < ramp.size(); i += 2) want.push_back(static_cast<int16_t>(ramp[i] >> 16));
  struct Case {
    int rate;
    ImportOptions options;
  };
  const Case cases[] = {
      {30000, {Resampling::ToToneRate, 30000, ChannelUse::First}},
      {15000, {Resampling::ToToneRate, 15000, ChannelUse::First}},
      {44100, {Resampling::KeepSamples, 30000, ChannelUse::First}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    SoundFile file = opened(writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, c.rate, ramp}));
    EXPECT_EQ(sizeForImport(file.info(), c.options).rate, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(toneSamples(std::move(file), c.options), want);
  }
}

TEST(SoundSamples, TheMixIsTheAverageAndNeverClips) {
  const int32_t high = static_cast<int32_t>(0.9 * 2147483648.0) & ~0xFFFF;
  struct Case {
    const char* what;
    std::vector<int32_t> frames;  // interleaved
    int channels;
    std::vector<int16_t> mix;
  };
  const Case cases[] = {
      {"two loud channels alike",
       {high, high, -high, -high},
       2,
       {static_cast<int16_t>(high >> 16), static_cast<int16_t>(-high >> 16)}},
      {"full scale against full scale", {INT32_MAX & ~0xFFFF, INT32_MIN}, 2, {-1}},
      {"one channel of three", {3 << 16, 0, 0, -(3 << 16), 0, 0}, 3, {1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundFile file =
        opened(writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, 30000, c.frames}));
    EXPECT_EQ(toneSamples(std::move(file), {Resampling::KeepSamples, 30000, ChannelUse::Mix}),
              c.mix);
  }
}

TEST(ImportSizing, TheToneRateScalesLengthAndLoop) {
  struct Case {
    const char* what;
    uint64_t frames;
    uint32_t rate;
    std::optional<SampleLoop> loop;
    ImportOptions options;
    uint64_t fileSize, size;
    std::optional<uint32_t> loopStart;
    uint32_t toneRate;
  };
  const ImportOptions keep{Resampling::KeepSamples, 30000, ChannelUse::First};
  const ImportOptions to30{Resampling::ToToneRate, 30000, ChannelUse::First};
  const ImportOptions to15{Resampling::ToToneRate, 15000, ChannelUse::Mix};
  const Case cases[] = {
      {"kept: the file's frames", 186582, 44100, SampleLoop{77554, 186581}, keep, 373164, 373162,
       77554, 44100},
      // A loop that lies whole in the file keeps its last frame: 109028
      // frames are 74168.7 samples at 30 kHz, made 74169.
      {"44.1 kHz to 30 kHz", 186582, 44100, SampleLoop{77554, 186581}, to30, 2 * 126927, 2 * 126927,
       52758, 30000},
      {"30 kHz to 15 kHz: 701 frames of loop make 351 samples", 1000, 30000, SampleLoop{100, 800},
       to15, 2 * 501, 2 * 401, 50, 15000},
      {"a loop that ends past the file is scaled point by point", 1000, 30000,
       SampleLoop{100, 1000}, to15, 1000, 1000, 50, 15000},
      {"already at the tone rate", 1000, 30000, SampleLoop{100, 800}, to30, 2000, 1600, 100, 30000},
      {"half a sample rounds up", 100, 48000, std::nullopt, to30, 126, 126, std::nullopt, 30000},
      {"a loop from past the samples kept is none", 2000, 44100, SampleLoop{1500, 1000}, to30,
       2 * 1361, 2 * 1361, std::nullopt, 30000},
      {"a loop at the slot after the samples", 2000, 44100, SampleLoop{2000, 2000}, to30, 2 * 1361,
       2 * 1361, 1361, 30000},
      {"a loop of less than a sample at the tone rate is none", 10, 768000, SampleLoop{0, 1}, to30,
       0, 0, std::nullopt, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundInfo info;
    info.frames = c.frames;
    info.sampleRate = c.rate;
    info.channels = 2;
    info.loop = c.loop;
    ImportSizing sizing = sizeForImport(info, c.options);
    EXPECT_EQ(sizing.fileSize, c.fileSize);
    EXPECT_EQ(sizing.size, c.size);
    EXPECT_EQ(sizing.loopStart, c.loopStart);
    EXPECT_EQ(sizing.rate, c.toneRate);
  }
  EXPECT_EQ(rateCodeFor(toneSampleRate(44100, to15)), 1);
  EXPECT_EQ(rateCodeFor(toneSampleRate(44100, to30)), 0);
}

// Bytes that stop coming from the k-th read on, as a file on a disk that
// fails part way would.
class FailingSource : public ByteSource {
 public:
  FailingSource(std::vector<uint8_t> bytes, int failFrom)
      : bytes_(std::move(bytes)), failFrom_(failFrom) {}
  uint64_t size() const override { return bytes_.size(); }
  size_t readAt(uint64_t offset, std::span<uint8_t> buffer) override {
    if (reads_++ >= failFrom_) return 0;
    return MemorySource(bytes_).readAt(offset, buffer);
  }

 private:
  std::vector<uint8_t> bytes_;
  int failFrom_;
  int reads_ = 0;
};

TEST(SoundFile, AFileThatStopsReadingIsRefusedOrReadForWhatCameIn) {
  const std::vector<int32_t> ramp = rampSamples(20000, 2, 16);
  std::vector<int16_t> want;
  for (size_t i = 0; i < ramp.size(); i += 2) want.push_back(static_cast<int16_t>(ramp[i] >> 16));
  const std::vector<uint8_t> files[] = {
      writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, ramp, {{10, 15000}}}),
      writeSound({SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, ramp}),
      writeSound({SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, ramp}),
  };
  int cutShort = 0;
  for (const std::vector<uint8_t>& bytes : files) {
    for (int k = 0; k < 80; ++k) {
      SCOPED_TRACE("reads fail from the " + std::to_string(k) + "th on");
      auto result = SoundFile::open(std::make_unique<FailingSource>(bytes, k));
      if (std::holds_alternative<SoundError>(result)) continue;
      SoundFile& file = std::get<SoundFile>(result);
      ASSERT_LE(file.info().frames, 20000u);
      // What was counted comes: the samples as written up to where the
      // reads stopped, and silence after.
      const uint64_t frames = file.info().frames;
      std::vector<int16_t> samples =
          toneSamples(std::move(file), {Resampling::KeepSamples, 30000, ChannelUse::First});
      ASSERT_EQ(samples.size(), frames);
      size_t same = 0;
      while (same < samples.size() && samples[same] == want[same]) ++same;
      for (size_t i = same; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << "frame " << i;
      cutShort += same < samples.size();
    }
  }
  EXPECT_GT(cutShort, 0);
}

// A 44.1 kHz 24-bit stereo file with a sampler loop over 490 cycles of a
// sine, resampled and mixed, into bank B of a floppy from unit 2.
TEST(WaveImportStream, AResampledToneIsWrittenWithItsLengthAndLoop) {
  const uint32_t frames = 44100;
  const double hz = 612.5;  // at its peak where the loop begins
  std::vector<int32_t> samples = sineSamples(frames, 2, 44100, hz);
  ScratchDir dir;
  const auto path =
      dir.write("sine.wav",
                writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, samples, {{4410, 39690}}}));
  const ImportOptions options{Resampling::ToToneRate, 30000, ChannelUse::Mix};
  auto info = readSoundInfo(path);
  ASSERT_TRUE(std::holds_alternative<SoundInfo>(info));
  const ImportSizing sizing = sizeForImport(std::get<SoundInfo>(info), options);
  // The loop runs from 0.1 s to 0.9 s (its last frame is 39689, as the
  // sampler chunk has it): 3000 to 27000 at 30 kHz.
  ASSERT_EQ(sizing.loopStart, 3000u);
  ASSERT_EQ(sizing.size, 2u * 27000);

  ScriptedPrompts prompts;
  MemoryVolume volume(std::vector<uint8_t>(kDiskBytes), prompts);
  std::array<uint8_t, kBlockBytes> ioBuffer{};
  std::array<uint8_t, kPcmBlockBytes> workBuffer{};
  struct : ImportProgress {
    void readingFile(std::string_view) override {}
  } progress;
  const StreamedTone tone(path, "sine.wav", 27000, 3000, options);
  ImportBudget budget(3 * uint64_t{kPcmUnitBytes});
  budget.add(sizing.size);
  ASSERT_EQ(writeImportStream(*volume, std::span(&tone, 1), 1, 2, budget.unitCount(), ioBuffer,
                              workBuffer, progress),
            StreamResult::Written);

  std::vector<int16_t> written;
  for (uint32_t a = 0; a < 27000; ++a) {
    written.push_back(static_cast<int16_t>(diskSample(*volume.disk, 1, 2, a)));
  }
  EXPECT_NEAR(frequencyOf(written, 30000), hz, hz * 0.002);
  // The extra slot repeats the loop point; the rest of the units are zeros.
  EXPECT_EQ(diskSample(*volume.disk, 1, 2, 27000), diskSample(*volume.disk, 1, 2, 3000));
  EXPECT_NE(diskSample(*volume.disk, 1, 2, 3000), 0);
  // Playback from the loop's end on to its start goes on as the sine does.
  const double w = 2 * M_PI * hz / 30000;
  EXPECT_LE(std::abs(loopPhaseJumpDegrees(std::span<const int16_t>(written), 3000, 27000, w, 100)),
            0.5);
  for (uint32_t a = 27001; a < 3 * 12288; ++a) ASSERT_EQ(diskSample(*volume.disk, 1, 2, a), 0) << a;
}

TEST(SoundSamples, AResampledSampleIsTheNearestTwelveBitWord) {
  const double word = 1.0 / 2048.0;
  const struct {
    double in;
    int16_t out;
  } cases[] = {
      {0.0, 0},
      {0.49 * word, 0},
      {0.51 * word, 16},
      {-0.49 * word, 0},
      {-0.51 * word, -16},
      {0.5 * word, 0},  // ties to even
      {1.5 * word, 32},
      {-1.5 * word, -32},
      {2046.6 * word, 32752},
      {1.0, 32752},
      {7.0, 32752},
      {-1.0, -32768},
      {-7.0, -32768},
      {HUGE_VAL, 32752},
      {-HUGE_VAL, -32768},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(wordFromUnit(c.in), c.out) << c.in / word << " words";
}

// A sine at `amplitude` of full scale in a 32-bit float file, as it is stored.
SoundFile floatSine(int rate, double hz, size_t frames, double amplitude,
                    SoundSpec::Loop loop = {}) {
  return opened(writeSound({SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate,
                            sineSamples(frames, 1, rate, hz, amplitude), loop}));
}

// The limit of 12-bit words for a sine: what the ideal sine itself reaches
// as words over the same samples, or what an error spread evenly over a
// step gives (6.02 dB a bit and 1.76), whichever is lower. A tone of a few
// samples a cycle has a rounding error in step with it, which the fit takes
// up; no resampled copy can count on that.
double twelveBitLimitDb(size_t samples, double w, double amplitude) {
  std::vector<double> ideal(samples);
  for (size_t j = 0; j < samples; ++j) {
    ideal[j] = std::lrint(amplitude * std::sin(w * static_cast<double>(j)) * 2048.0);
  }
  const double rounded =
      sineSnrDb(std::span<const double>(ideal), samples / 10, samples - samples / 10, w);
  const double even = 10 * std::log10(amplitude * amplitude / 2 / (std::pow(1.0 / 2048, 2) / 12));
  return std::min(rounded, even);
}

TEST(SoundSamples, ResampledSinesComeWithinAFractionOfADecibelOfTheTwelveBitLimit) {
  const double amplitude = std::pow(10.0, -1.0 / 20);  // -1 dBFS
  const struct {
    int rate;
    double hz;
  } cases[] = {
      {44100, 100},   {44100, 440}, {44100, 1000},  {44100, 3150}, {44100, 6000}, {44100, 9000},
      {44100, 12000}, {48000, 440}, {48000, 12000}, {96000, 100},  {96000, 5000}, {96000, 12000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz file, " + std::to_string(int(c.hz)) + " Hz tone");
    const std::vector<int16_t> got =
        toneSamples(floatSine(c.rate, c.hz, static_cast<size_t>(c.rate) / 2, amplitude),
                    {Resampling::ToToneRate, 30000, ChannelUse::First});
    ASSERT_EQ(got.size(), 15000u);
    const double w = 2 * M_PI * c.hz / 30000;
    const double snr = sineSnrDb(std::span<const int16_t>(got), 1500, 13500, w);
    EXPECT_GE(snr, twelveBitLimitDb(got.size(), w, amplitude) - 0.3);
  }
}

TEST(SoundSamples, DitherIsTriangularNoiseOfOneWordEachWay) {
  const ImportOptions rounded{Resampling::ToToneRate, 30000, ChannelUse::First};
  ImportOptions dithered = rounded;
  dithered.rounding = Rounding::Dither;
  const double w = 2 * M_PI * 1000 / 30000;

  // Loud: the noise of rounding (a twelfth of a step squared) and of the
  // dither (a sixth) add up to a quarter, 4.8 dB over rounding alone; noise
  // of one draw would be 3 dB.
  const double amplitude = std::pow(10.0, -1.0 / 20);
  const std::vector<int16_t> loud = toneSamples(floatSine(44100, 1000, 44100, amplitude), dithered);
  const double noise = std::pow(1.0 / 2048, 2) / 4;
  EXPECT_NEAR(sineSnrDb(std::span<const int16_t>(loud), 3000, 27000, w),
              10 * std::log10(amplitude * amplitude / 2 / noise), 0.3);

  // Less than half a step: rounding alone leaves silence, dithered the sine
  // is still there at its level.
  const double quiet = 0.3 / 2048;
  EXPECT_EQ(toneSamples(floatSine(44100, 1000, 44100, quiet), rounded),
            std::vector<int16_t>(30000, 0));
  const std::vector<int16_t> heard = toneSamples(floatSine(44100, 1000, 44100, quiet), dithered);
  const SineFit fit = fitSine(std::span<const int16_t>(heard), 3000, 27000, w, 3000);
  EXPECT_NEAR(fit.amplitude() / 16, 0.3, 0.03);
}

TEST(SoundSamples, ALoopSeamlessInTheFileSpansWholeSamplesAndHasNoJumpInTheTone) {
  // Sines of whole frames a cycle, looped over whole cycles: seamless in the
  // file. Most of these loops are no whole number of samples at the tone's
  // rate; one sample short would be a jump of 5 degrees and more.
  struct Case {
    int rate;
    double hz;
    uint32_t cycles;  // in the loop
    uint32_t start;   // of the loop
    uint32_t after;   // frames after its end
    uint32_t toneRate;
  };
  const Case cases[] = {
      {44100, 441, 77, 4410, 0, 30000},      // 5238.1 samples
      {44100, 300, 100, 4410, 1000, 30000},  // 10000 exactly
      {48000, 320, 51, 3001, 2000, 30000},   // 4781.25
      {96000, 640, 101, 9600, 500, 30000},   // 4734.375
      {96000, 640, 7, 333, 0, 30000},        // 328.125: a loop shorter than the filter
      {44100, 441, 77, 4410, 300, 15000},    // 2619.05
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(int(c.hz)) + " Hz sine, " +
                 std::to_string(c.cycles) + " cycles to " + std::to_string(c.toneRate));
    const uint32_t frames = static_cast<uint32_t>(c.rate / c.hz) * c.cycles;
    const uint32_t end = c.start + frames;  // one past the loop, as libsndfile takes it
    SoundFile file = floatSine(c.rate, c.hz, end + c.after, 0.5, std::pair{c.start, end});
    // The sampler chunk's end is the loop's last frame.
    ASSERT_TRUE(file.info().loop);
    ASSERT_EQ(file.info().loop->start, c.start);
    ASSERT_EQ(file.info().loop->end, end - 1);
    const ImportOptions options{Resampling::ToToneRate, c.toneRate, ChannelUse::First};
    const ImportSizing sizing = sizeForImport(file.info(), options);
    const uint64_t exact = uint64_t{frames} * c.toneRate;
    const uint32_t length = static_cast<uint32_t>((2 * exact + c.rate) / (2 * uint64_t(c.rate)));
    ASSERT_TRUE(sizing.loopStart);
    EXPECT_NEAR(*sizing.loopStart, static_cast<double>(c.start) * c.toneRate / c.rate, 1.0);
    ASSERT_EQ(sizing.size / 2, *sizing.loopStart + length);

    const std::vector<int16_t> tone = toneSamples(std::move(file), options);
    ASSERT_EQ(tone.size(), sizing.size / 2);
    // Playback goes from the last sample on to the loop point (the extra
    // slot repeats it).
    const double w = 2 * M_PI * c.cycles / length;
    const size_t window = static_cast<size_t>(std::min<double>(2 * length / c.cycles, length));
    EXPECT_LE(std::abs(loopPhaseJumpDegrees(std::span<const int16_t>(tone), *sizing.loopStart,
                                            tone.size(), w, window)),
              0.5);
  }
}

TEST(SoundSamples, TheLoopedFluteKeepsItsSeamAt30kHz) {
  const auto path = std::filesystem::path(TONARC_TEST_DATA) / "wav" / "looped_flute.wav";
  auto open = [&] {
    auto opened = SoundFile::open(path);
    EXPECT_TRUE(std::holds_alternative<SoundFile>(opened));
    return std::move(std::get<SoundFile>(opened));
  };
  const SampleLoop loop = *open().info().loop;
  const std::vector<int16_t> source = toneSamples(open(), {});
  const double inSource = junctionStepDb(std::span<const int16_t>(source), loop.start, loop.end);

  const ImportOptions to30{Resampling::ToToneRate, 30000, ChannelUse::First};
  const ImportSizing sizing = sizeForImport(open().info(), to30);
  const std::vector<int16_t> tone = toneSamples(open(), to30);
  ASSERT_EQ(tone.size(), sizing.size / 2);
  const double inTone =
      junctionStepDb(std::span<const int16_t>(tone), *sizing.loopStart, tone.size() - 1);
  // The step across the seam is about the flute's usual step, there as here.
  EXPECT_LT(std::abs(inSource), 1.0);
  EXPECT_NEAR(inTone, inSource, 1.0);
}

}  // namespace
}  // namespace tonarc::testing
