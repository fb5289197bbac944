// A tone sounded at a key: the samples through each loop mode, transposed,
// at its level, for as long as the key is held; and the tones a patch
// sounds at a key.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "audio/note.h"
#include "audio/tone_sound.h"
#include "support/sounding_disk.h"

namespace tonarc::testing {
namespace {

std::vector<int16_t> readAll(SoundStream& stream) {
  std::vector<int16_t> out;
  std::vector<int16_t> buffer(1000);
  while (size_t n = stream.read(buffer)) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  return out;
}

std::vector<int16_t> ramp(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(16 * i);
  return s;
}

ToneSound soundOf(uint32_t start, uint32_t end, uint32_t loop, LoopMode mode) {
  ToneSound t;
  t.start = start;
  t.end = end;
  t.loop = loop;
  t.loopMode = mode;
  t.origTone = 60;
  return t;
}

std::vector<int16_t> play(const std::vector<int16_t>& samples, const ToneSound& sound, Note note) {
  std::vector<Voice> voices{{std::make_shared<const std::vector<int16_t>>(samples), sound, 1.0}};
  NoteStream stream(std::move(voices), note);
  std::vector<int16_t> out = readAll(stream);
  EXPECT_EQ(stream.length(), out.size());
  return out;
}

TEST(ToneSound, EachLoopModePlaysTheSamplesInItsOrderAtTheOriginalKey) {
  // Samples 0-9 of a ramp (values 16 * i) played from 2, ending at 8, loop at 5.
  const auto samples = ramp(10);
  auto indices = [](const std::vector<int16_t>& out) {
    std::vector<int> i;
    for (int16_t v : out) i.push_back(v / 16);
    return i;
  };
  struct Case {
    LoopMode mode;
    std::vector<int> expected;  // the first 14 samples, by index
  };
  const Case cases[] = {
      {LoopMode::Forward, {2, 3, 4, 5, 6, 7, 5, 6, 7, 5, 6, 7, 5, 6}},
      {LoopMode::Alternate, {2, 3, 4, 5, 6, 7, 6, 5, 6, 7, 6, 5, 6, 7}},
      {LoopMode::OneShot, {2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
      {LoopMode::Reverse, {7, 6, 5, 4, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Note note;
    note.key = 60;
    note.seconds = 1.0;  // far past the samples: no fade among the first 14
    std::vector<int> got = indices(play(samples, soundOf(2, 8, 5, c.mode), note));
    got.resize(14);
    EXPECT_EQ(got, c.expected) << static_cast<int>(c.mode);
  }
}

TEST(ToneSound, ByDefaultASampleOnceAndTwoSecondsOfLoop) {
  const auto samples = ramp(3000);
  Note note;
  note.key = 60;
  EXPECT_EQ(play(samples, soundOf(0, 3000, 1000, LoopMode::Forward), note).size(), 3000u + 60000u);
  EXPECT_EQ(play(samples, soundOf(0, 3000, 1000, LoopMode::Alternate), note).size(), 63000u);
  EXPECT_EQ(play(samples, soundOf(0, 3000, 1000, LoopMode::OneShot), note).size(), 3000u);
  EXPECT_EQ(play(samples, soundOf(500, 3000, 1000, LoopMode::Reverse), note).size(), 2500u);
  // An octave up reads every second sample: the sample once lasts half as long.
  note.key = 72;
  EXPECT_EQ(play(samples, soundOf(0, 3000, 1000, LoopMode::Forward), note).size(), 1500u + 60000u);
  // A 15 kHz tone plays at its own rate.
  ToneSound half = soundOf(0, 3000, 1000, LoopMode::Forward);
  half.rate = 15000;
  note.key = 60;
  EXPECT_EQ(play(samples, half, note).size(), 3000u + 30000u);
}

TEST(ToneSound, HeldForSecondsItStopsThereFadingOnlyWhatStillSounds) {
  const std::vector<int16_t> loud(3000, 16000);
  Note note;
  note.key = 60;
  note.seconds = 0.5;
  const auto looped = play(loud, soundOf(0, 3000, 0, LoopMode::Forward), note);
  ASSERT_EQ(looped.size(), 15000u);
  EXPECT_EQ(looped[15000 - 151], 16000);  // before the 5 ms release
  EXPECT_LT(std::abs(looped.back()), 200);
  // A one shot shorter than the note: silence after it, no fade of it.
  const auto once = play(loud, soundOf(0, 3000, 0, LoopMode::OneShot), note);
  ASSERT_EQ(once.size(), 15000u);
  EXPECT_EQ(once[2999], 16000);
  EXPECT_TRUE(std::all_of(once.begin() + 3000, once.end(), [](int16_t v) { return v == 0; }));
}

TEST(ToneSound, TheKeyFineTuneAndPitchFollowSetThePitch) {
  const auto sine = sineSamples(12000, 60);  // 500 Hz at 30 kHz
  struct Case {
    int key;
    int fineTune;
    bool pitchFollow;
    double hertz;
  };
  const Case cases[] = {
      {60, 0, true, 500.0},
      {72, 0, true, 1000.0},
      {48, 0, true, 250.0},
      {67, 0, true, 500.0 * std::exp2(7 / 12.0)},
      {60, 32, true, 500.0 * std::exp2(0.5 / 12.0)},   // half a semitone up
      {60, -64, true, 500.0 * std::exp2(-1 / 12.0)},  // a semitone down
      {72, 0, false, 500.0},                           // every key sounds the original pitch
  };
  for (const Case& c : cases) {
    ToneSound sound = soundOf(0, 12000, 0, LoopMode::Forward);
    sound.fineTune = c.fineTune;
    sound.pitchFollow = c.pitchFollow;
    Note note;
    note.key = c.key;
    note.seconds = 1.0;
    const auto out = play(sine, sound, note);
    EXPECT_NEAR(risingCrossingsPerSecond(out, 0, 29000, 30000), c.hertz, c.hertz * 0.002)
        << c.key << " " << c.fineTune;
  }
}

TEST(ToneSound, LevelAndVelocityScaleTheSamples) {
  const std::vector<int16_t> loud(100, 12700);
  struct Case {
    int outLevel;
    int velocity;
    int16_t expected;
  };
  for (const Case& c : {Case{127, 127, 12700}, Case{0, 127, 0}, Case{127, 64, 6400},
                        Case{64, 127, 6400}, Case{64, 64, 3225}}) {
    ToneSound sound = soundOf(0, 100, 0, LoopMode::OneShot);
    sound.outLevel = c.outLevel;
    Note note;
    note.velocity = c.velocity;
    EXPECT_EQ(play(loud, sound, note)[10], c.expected) << c.outLevel << " " << c.velocity;
  }
}

TEST(ToneSound, AddressesBeyondTheSamplesAreKeptWithinThem) {
  // A damaged record: end past the area, loop past the end, start past both.
  const auto samples = ramp(100);
  Note note;
  note.seconds = 0.01;
  const auto out = play(samples, soundOf(90, 5000, 4000, LoopMode::Forward), note);
  ASSERT_EQ(out.size(), 300u);
  EXPECT_EQ(out[0], 90 * 16);
  EXPECT_EQ(out[10], 99 * 16);  // the loop is the last sample
  EXPECT_TRUE(play(samples, soundOf(200, 5000, 0, LoopMode::Forward), note) ==
              std::vector<int16_t>(300, 0));
}

TEST(ToneSound, FromARecord) {
  ToneRecord record = freeSlotRecord(0);
  record.entry.rateCode = 1;
  record.entry.origTone = 69;
  record.start.set(10);
  record.end.set(2000);
  record.loop.set(500);
  record.loopMode = 1;
  record.fineTune = static_cast<uint8_t>(-5);
  record.outLevel = 100;
  record.pitchFollow = 0;
  const ToneSound s = toneSoundOf(record);
  EXPECT_EQ(s.rate, 15000u);
  EXPECT_EQ(s.origTone, 69);
  EXPECT_EQ(s.start, 10u);
  EXPECT_EQ(s.end, 2000u);
  EXPECT_EQ(s.loop, 500u);
  EXPECT_EQ(s.loopMode, LoopMode::Alternate);
  EXPECT_EQ(s.fineTune, -5);
  EXPECT_EQ(s.outLevel, 100);
  EXPECT_FALSE(s.pitchFollow);
  record.loopMode = 9;
  EXPECT_EQ(toneSoundOf(record).loopMode, LoopMode::OneShot);
}

TEST(ToneSound, APatchSoundsItsLayersAsItsKeyModeMixesThem) {
  PatchRecord patch{};
  patch.layers[0].fill(3);
  patch.layers[1].fill(7);
  patch.layers[1][72 - kPatchLayerFirstKey] = 0xFF;  // layer 2 has nothing at C5
  patch.velocitySwitchThreshold = 80;
  patch.velocityMixRatio = 127;
  auto parts = [&](PatchKeyMode mode, int key, int velocity) {
    patch.keyMode = static_cast<uint8_t>(mode);
    std::vector<std::pair<int, int>> out;  // slot, gain in percent
    for (const PatchPart& p : patchParts(patch, key, velocity)) {
      out.emplace_back(p.slot, static_cast<int>(std::lround(p.gain * 100)));
    }
    return out;
  };
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(parts(PatchKeyMode::Normal, 60, 100), (P{{3, 100}}));
  EXPECT_EQ(parts(PatchKeyMode::VSwitch, 60, 79), (P{{3, 100}}));
  EXPECT_EQ(parts(PatchKeyMode::VSwitch, 60, 80), (P{{7, 100}}));
  EXPECT_EQ(parts(PatchKeyMode::XFade, 60, 127), (P{{7, 100}}));
  EXPECT_EQ(parts(PatchKeyMode::XFade, 60, 32), (P{{3, 75}, {7, 25}}));
  EXPECT_EQ(parts(PatchKeyMode::VMix, 60, 127), (P{{3, 100}, {7, 100}}));
  EXPECT_EQ(parts(PatchKeyMode::Unison, 60, 10), (P{{3, 100}, {7, 100}}));
  EXPECT_EQ(parts(PatchKeyMode::Unison, 72, 10), (P{{3, 100}}));
  // Keys outside the layers' 12-120 sound nothing.
  EXPECT_TRUE(parts(PatchKeyMode::Unison, 121, 100).empty());
  EXPECT_TRUE(parts(PatchKeyMode::Normal, 11, 100).empty());
}

TEST(ToneSound, TwoVoicesMixAtTheRateOfTheFasterOne) {
  ToneSound slow = soundOf(0, 100, 0, LoopMode::OneShot);
  slow.rate = 15000;
  ToneSound fast = soundOf(0, 100, 0, LoopMode::OneShot);
  const auto a = std::make_shared<const std::vector<int16_t>>(100, 1000);
  const auto b = std::make_shared<const std::vector<int16_t>>(100, 3000);
  NoteStream stream({{a, slow, 1.0}, {b, fast, 0.5}}, Note{});
  EXPECT_EQ(stream.rate(), 30000u);
  const auto out = readAll(stream);
  ASSERT_EQ(out.size(), 200u);  // the 15 kHz tone lasts 200 frames at 30 kHz
  EXPECT_EQ(out[50], 1000 + 1500);
  EXPECT_EQ(out[150], 1000);
}

TEST(NoteNames, NumbersNamesAndTheEditorsForms) {
  struct Case {
    const char* text;
    std::optional<int> key;
  };
  const Case cases[] = {
      {"60", 60},    {"0", 0},       {"127", 127},  {"128", std::nullopt}, {"C4", 60},
      {"c4", 60},    {"A4", 69},     {"A#3", 58},   {"Bb2", 46},           {"bb2", 46},
      {"C-4", 60},   {"C#4", 61},    {"H-4", 71},   {"B4", 71},            {"Cb4", 59},
      {"C0", 12},    {"G9", 127},    {"G#9", std::nullopt},               {"C10", std::nullopt},
      {"X4", std::nullopt}, {"C", std::nullopt}, {"", std::nullopt},      {"-5", std::nullopt},
      {"C#", std::nullopt}, {"60.5", std::nullopt}, {"0060", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseNote(c.text), c.key) << c.text;
  for (int key = 0; key <= 127; ++key) EXPECT_EQ(parseNote(noteName(key)), key) << key;
  EXPECT_EQ(noteName(60), "C4");
  EXPECT_EQ(noteName(58), "A#3");
}

}  // namespace
}  // namespace tonarc::testing
