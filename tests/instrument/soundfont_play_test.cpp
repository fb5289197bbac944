// The SoundFont that patch-out writes, read back and played by FluidSynth.

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../cli/cli_support.h"
#include "instrument/soundfont.h"
#include "instrument_disk.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

constexpr double kRate = 48000.0;

class Player {
 public:
  explicit Player(const std::filesystem::path& font) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    synth_ = new_fluid_synth(settings_);
    font_ = fluid_synth_sfload(synth_, font.c_str(), 1);
  }
  ~Player() {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  bool loaded() const { return font_ != FLUID_FAILED; }

  // The left channel of `seconds` after a note on of key and velocity.
  std::vector<float> play(int program, int key, int velocity, double seconds) {
    fluid_synth_system_reset(synth_);
    fluid_synth_program_select(synth_, 0, font_, 0, program);
    fluid_synth_noteon(synth_, 0, key, velocity);
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> left(frames), right(frames);
    fluid_synth_write_float(synth_, frames, left.data(), 0, 1, right.data(), 0, 1);
    fluid_synth_noteoff(synth_, 0, key);
    return left;
  }

 private:
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  int font_ = FLUID_FAILED;
};

// The pitch from the zero crossings upward between two moments, each
// crossing placed between its samples.
double pitchOf(const std::vector<float>& s, double from, double to) {
  const size_t a = static_cast<size_t>(from * kRate), b = static_cast<size_t>(to * kRate);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = a + 1; i < b && i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * kRate / (last - first);
}

double rmsOf(const std::vector<float>& s, double from, double to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = static_cast<size_t>(from * kRate);
       i < static_cast<size_t>(to * kRate) && i < s.size(); ++i) {
    sum += s[i] * s[i];
    ++n;
  }
  return n == 0 ? 0 : std::sqrt(sum / n);
}

double transposed(double hz, int semitones) { return hz * std::pow(2.0, semitones / 12.0); }

class SoundFontPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskBuilder disk = pureToneDisk();
    cli_.memoryImage("pure.img", disk.bytes());
    font_ = dir_ / "pure.sf2";
    CliResult r = cli_.run({"patch-out", "pure.img", "-o", font_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, font_.string() + "\n");
  }
  ScratchDir dir_;
  Cli cli_;
  std::filesystem::path font_;
};

TEST_F(SoundFontPlay, AKeySoundsTheTonesPitchTransposedBySemitonesFromItsRoot) {
  Player player(font_);
  ASSERT_TRUE(player.loaded());
  for (int key : {60, 62, 48, 53}) {
    const auto sound = player.play(0, key, 100, 0.4);
    EXPECT_NEAR(pitchOf(sound, 0.05, 0.35), transposed(kLowHz, key - 60), 0.01 * kLowHz) << key;
  }
  for (int key : {72, 84, 67}) {
    const auto sound = player.play(0, key, 100, 0.4);
    EXPECT_NEAR(pitchOf(sound, 0.05, 0.35), transposed(kHighHz, key - 72), 0.01 * kHighHz) << key;
  }
}

TEST_F(SoundFontPlay, EachSideOfAZoneBoundaryPlaysItsOwnTone) {
  Player player(font_);
  ASSERT_TRUE(player.loaded());
  EXPECT_NEAR(pitchOf(player.play(0, 64, 100, 0.3), 0.05, 0.25), transposed(kLowHz, 4), 4.0);
  EXPECT_NEAR(pitchOf(player.play(0, 65, 100, 0.3), 0.05, 0.25), transposed(kHighHz, -7), 6.0);
}

TEST_F(SoundFontPlay, ALoopedToneSoundsPastItsSamplesAndAOneShotToneEnds) {
  Player player(font_);
  ASSERT_TRUE(player.loaded());
  // LOW holds 0.2 s of samples; HIGH 1 s, without a loop.
  const auto looped = player.play(0, 60, 100, 1.5);
  EXPECT_GT(rmsOf(looped, 1.0, 1.4), 0.5 * rmsOf(looped, 0.05, 0.15));
  EXPECT_NEAR(pitchOf(looped, 1.0, 1.4), kLowHz, 3.0);
  const auto oneShot = player.play(0, 72, 100, 1.5);
  EXPECT_GT(rmsOf(oneShot, 0.1, 0.9), 0.01);
  EXPECT_LT(rmsOf(oneShot, 1.1, 1.4), 1e-4);
}

TEST_F(SoundFontPlay, VelocitySwitchChangesTonesAtTheThreshold) {
  Player player(font_);
  ASSERT_TRUE(player.loaded());
  EXPECT_NEAR(pitchOf(player.play(1, 60, 63, 0.3), 0.05, 0.25), kLowHz, 3.0);
  EXPECT_NEAR(pitchOf(player.play(1, 60, 64, 0.3), 0.05, 0.25), transposed(kHighHz, -12), 4.5);
  EXPECT_NEAR(pitchOf(player.play(1, 60, 127, 0.3), 0.05, 0.25), transposed(kHighHz, -12), 4.5);
}

// The chunks as a SoundFont 2.01 file lays them out: sizes that add up, the
// hydra's records with their terminal ones, each sample's 46 zero points.
TEST_F(SoundFontPlay, TheFileIsLaidOutAsTheSoundFontFormatSays) {
  const std::vector<uint8_t> bytes = ScratchDir::read(font_);
  ASSERT_GT(bytes.size(), 12u);
  auto tag = [&](size_t at) { return std::string(bytes.begin() + at, bytes.begin() + at + 4); };
  auto le32 = [&](size_t at) { return endian::le32(bytes.data() + at); };
  EXPECT_EQ(tag(0), "RIFF");
  EXPECT_EQ(le32(4) + 8, bytes.size());
  EXPECT_EQ(tag(8), "sfbk");
  std::map<std::string, std::pair<size_t, uint32_t>> chunks;  // body and size of each sub-chunk
  std::vector<std::string> lists;
  for (size_t at = 12; at < bytes.size();) {
    ASSERT_EQ(tag(at), "LIST");
    const uint32_t size = le32(at + 4);
    lists.push_back(tag(at + 8));
    for (size_t sub = at + 12; sub < at + 8 + size;) {
      chunks[tag(sub)] = {sub + 8, le32(sub + 4)};
      sub += 8 + le32(sub + 4) + (le32(sub + 4) & 1);
    }
    at += 8 + size;
  }
  EXPECT_EQ(lists, (std::vector<std::string>{"INFO", "sdta", "pdta"}));
  EXPECT_EQ(le32(chunks["ifil"].first), 0x00010002u);  // 2.01
  EXPECT_EQ(chunks["phdr"].second, 38u * 3);           // two presets and EOP
  EXPECT_EQ(chunks["inst"].second, 22u * 3);
  EXPECT_EQ(chunks["shdr"].second, 46u * 3);  // two samples and EOS
  EXPECT_EQ(chunks["pmod"].second % 10, 0u);
  EXPECT_EQ(chunks["igen"].second % 4, 0u);
  // The samples: LOW with its loop and 8 points after it, HIGH whole.
  const size_t shdr = chunks["shdr"].first;
  auto sample = [&](int s, int field) { return le32(shdr + 46 * s + 20 + 4 * field); };
  EXPECT_EQ(sample(0, 0), 0u);
  EXPECT_EQ(sample(0, 1), 6008u);
  EXPECT_EQ(sample(0, 2), 1000u);
  EXPECT_EQ(sample(0, 3), 6000u);
  EXPECT_EQ(sample(0, 4), 30000u);
  EXPECT_EQ(bytes[shdr + 40], 60);  // root key
  EXPECT_EQ(sample(1, 0), 6008u + 46);
  EXPECT_EQ(sample(1, 1), 6008u + 46 + 30000);
  EXPECT_EQ(bytes[shdr + 46 + 40], 72);
  EXPECT_EQ(chunks["smpl"].second, 2u * (6008 + 46 + 30000 + 46));
  const size_t smpl = chunks["smpl"].first;
  for (size_t i = 6008; i < 6008 + 46; ++i)
    EXPECT_EQ(endian::le16(bytes.data() + smpl + 2 * i), 0) << i;
  // Each instrument zone's generators: keyRange first, sampleID last.
  const size_t igen = chunks["igen"].first;
  EXPECT_EQ(endian::le16(bytes.data() + igen), sfgen::kKeyRange);
}

}  // namespace
}  // namespace tonarc::testing
