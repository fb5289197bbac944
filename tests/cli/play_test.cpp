// tonarc play through the real ALSA path: the binary plays into ALSA's
// file plugin (over a null device), set up for the test through
// ALSA_CONFIG_PATH, and the test reads what reached it: the pitch at three
// keys, the length, the loop repeating and the silence after --seconds;
// --output writes the same samples.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "cli_support.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/sounding_disk.h"
#include "support/wave_bytes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPeriod = 60;  // 500 Hz at 30 kHz

std::vector<int16_t> periodic(size_t n) { return periodicSine(n, kPeriod); }

// Slot 1 SINE: 500 Hz at C4, 12,000 samples looped whole. Slot 2 NOISE:
// samples that never repeat, 0-5000 with the loop from 2000. Slot 3 SHOT:
// the sine's first 12,000 samples once. Patch 1 plays SINE at every key.
std::vector<uint8_t> soundingImage() {
  DiskBuilder disk;
  MadeTone sine;
  sine.slot = 0;
  sine.name = "SINE";
  sine.end = 12000;
  sine.samples = periodic(12288);
  addMadeTone(disk, sine);
  MadeTone noise;
  noise.slot = 1;
  noise.name = "NOISE";
  noise.firstUnit = 1;
  noise.end = 5000;
  noise.loop = 2000;
  noise.samples = noiseSamples(12288);
  addMadeTone(disk, noise);
  MadeTone shot = sine;
  shot.slot = 2;
  shot.name = "SHOT";
  shot.firstUnit = 2;
  shot.loopMode = 2;
  addMadeTone(disk, shot);
  uint8_t* patch = disk.sector(126).data();
  std::memcpy(patch, "SINEPATCH   ", 12);
  patch[15] = 0;                          // key mode Normal
  std::memset(patch + 17, 0, 109);        // layer 1: slot 1 at every key
  std::memset(patch + 17 + 109, 0xFF, 109);
  return disk.bytes();
}

bool haveAlsa() {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  dlclose(library);
  return true;
}

// The binary with these arguments and these variables set.
Ran tonarc(const ScratchDir& dir, const std::vector<std::string>& args,
           const std::vector<std::pair<std::string, std::string>>& env) {
  BinaryRun how;
  how.env = env;
  return runBinary(dir, args, how);
}

// A WAVE file's format and 16-bit samples.
struct Wave {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;
};
Wave readWave(const fs::path& file) {
  const auto bytes = ScratchDir::read(file);
  Wave w;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string tag(bytes.begin() + static_cast<ptrdiff_t>(at),
                          bytes.begin() + static_cast<ptrdiff_t>(at) + 4);
    const uint32_t size = get32(bytes, at + 4);
    if (tag == "fmt ") {
      w.channels = get16(bytes, at + 10);
      w.rate = get32(bytes, at + 12);
    } else if (tag == "data") {
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      for (size_t i = 0; i < n; ++i) w.samples.push_back(static_cast<int16_t>(get16(bytes, at + 8 + 2 * i)));
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

class PlayThroughAlsa : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveAlsa()) GTEST_SKIP() << "no ALSA library (libasound.so.2) on this machine";
    image_ = dir_.write("sounds.img", soundingImage()).string();
    capture_ = dir_ / "captured.wav";
    // A PCM "capture" that writes what it is sent to a WAVE file and hands
    // it to a null device; no "default", as on a machine without a card.
    std::ofstream(dir_ / "asound.conf") << "pcm.capture {\n  type file\n  slave.pcm \"sink\"\n  file \""
                                        << capture_.string()
                                        << "\"\n  format \"wav\"\n}\npcm.sink {\n  type null\n}\n";
  }

  // Plays through the capture device; what reached it.
  Wave captured(std::vector<std::string> args) {
    fs::remove(capture_);
    args.insert(args.begin(), "play");
    args.insert(args.end(), {"--device", "capture"});
    Ran r = tonarc(dir_, args, {{"ALSA_CONFIG_PATH", (dir_ / "asound.conf").string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return readWave(capture_);
  }

  ScratchDir dir_;
  std::string image_;
  fs::path capture_;
};

TEST_F(PlayThroughAlsa, ThePitchAndTheLengthFollowTheKey) {
  struct Case {
    std::string key;
    double hertz;
    size_t frames;  // the sample once at the key's speed and two seconds of loop
  };
  for (const Case& c : {Case{"48", 250.0, 24000 + 60000}, Case{"C4", 500.0, 12000 + 60000},
                        Case{"C5", 1000.0, 6000 + 60000}}) {
    const Wave w = captured({image_, "SINE", "--key", c.key});
    EXPECT_EQ(w.rate, 30000u) << c.key;
    EXPECT_EQ(w.channels, 1) << c.key;
    ASSERT_EQ(w.samples.size(), c.frames) << c.key;
    EXPECT_NEAR(risingCrossingsPerSecond(w.samples, 0, 60000, 30000), c.hertz, c.hertz * 0.002)
        << c.key;
  }
}

TEST_F(PlayThroughAlsa, TheLoopRepeatsSampleForSample) {
  const Wave w = captured({image_, "NOISE"});  // at its own key, C4
  const auto noise = noiseSamples(12288);
  ASSERT_EQ(w.samples.size(), 5000u + 60000u);
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(w.samples[i], noise[i]) << i;
  // Then 2000-4999 over and over, up to the fade of the last 5 ms.
  for (size_t i = 5000; i < w.samples.size() - 150; ++i) {
    ASSERT_EQ(w.samples[i], noise[2000 + (i - 5000) % 3000]) << i;
  }
}

TEST_F(PlayThroughAlsa, SilenceAfterTheSecondsHeld) {
  // A one shot of 0.4 s held for a second: silence after it, a second in all.
  Wave w = captured({image_, "SHOT", "--seconds", "1"});
  ASSERT_EQ(w.samples.size(), 30000u);
  EXPECT_NE(w.samples[11999 - 15], 0);
  EXPECT_TRUE(std::all_of(w.samples.begin() + 12000, w.samples.end(), [](int16_t s) { return s == 0; }));
  // A loop held for a quarter of a second stops there, faded out.
  w = captured({image_, "SINE", "--seconds", "0.25"});
  ASSERT_EQ(w.samples.size(), 7500u);
  EXPECT_LT(std::abs(w.samples.back()), 200);
}

TEST_F(PlayThroughAlsa, TheOutputFileHoldsWhatIsPlayed) {
  for (const std::vector<std::string>& what :
       {std::vector<std::string>{image_, "SINE", "--key", "A#4", "--velocity", "90", "--seconds", "0.5"},
        std::vector<std::string>{image_, "--patch", "SINEPATCH", "--key", "67"}}) {
    const Wave heard = captured(what);
    std::vector<std::string> args = {"play"};
    args.insert(args.end(), what.begin(), what.end());
    args.insert(args.end(), {"--output", (dir_ / "written.wav").string(), "--force"});
    Ran r = tonarc(dir_, args, {});
    ASSERT_EQ(r.status, 0) << r.err;
    const Wave written = readWave(dir_ / "written.wav");
    EXPECT_EQ(written.rate, heard.rate);
    EXPECT_EQ(written.channels, heard.channels);
    EXPECT_FALSE(heard.samples.empty());
    EXPECT_TRUE(written.samples == heard.samples) << what[1];
  }
}

TEST_F(PlayThroughAlsa, ASoundFilePlaysAsItIsInEveryChannel) {
  std::vector<uint8_t> chunks;
  putChunk(chunks, "fmt ", fmtBody(1, 2, 22050, 16));
  std::vector<uint8_t> data;
  const auto left = noiseSamples(2000, 1);
  const auto right = noiseSamples(2000, 2);
  for (size_t i = 0; i < 2000; ++i) {
    put16(data, static_cast<uint16_t>(left[i]));
    put16(data, static_cast<uint16_t>(right[i]));
  }
  putChunk(chunks, "data", data);
  const std::string file = dir_.write("take.wav", riffWave(chunks)).string();
  const Wave w = captured({file});
  EXPECT_EQ(w.rate, 22050u);
  EXPECT_EQ(w.channels, 2);
  ASSERT_EQ(w.samples.size(), 4000u);
  for (size_t i = 0; i < 2000; ++i) {
    ASSERT_EQ(w.samples[2 * i], left[i]) << i;
    ASSERT_EQ(w.samples[2 * i + 1], right[i]) << i;
  }
}

TEST_F(PlayThroughAlsa, NoDeviceOrNoLibraryIsOneLine) {
  const std::pair<std::string, std::string> config = {"ALSA_CONFIG_PATH",
                                                      (dir_ / "asound.conf").string()};
  Ran r = tonarc(dir_, {"play", image_, "SINE"}, {config});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tonarc: no sound device \"default\" (ALSA: No such file or directory)\n");
  r = tonarc(dir_, {"play", image_, "SINE", "--device", "nosuch"}, {config});
  EXPECT_EQ(r.err, "tonarc: no sound device \"nosuch\" (ALSA: No such file or directory)\n");
  // Where the library found is no library, as where there is none.
  fs::create_directory(dir_ / "lib");
  dir_.write("lib/libasound.so.2", {'n', 'o'});
  r = tonarc(dir_, {"play", image_, "SINE"}, {config, {"LD_LIBRARY_PATH", (dir_ / "lib").string()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tonarc: no sound: the ALSA library libasound.so.2 cannot be loaded (Debian package "
            "libasound2)\n");
}

// In the program's own process, without a sound card: what play writes and
// what it refuses.
TEST(CliPlay, WritesTheSoundAndSaysWhatItIs) {
  ScratchDir dir;
  Cli cli;
  const std::string image = dir.write("sounds.img", soundingImage()).string();
  const std::string out = (dir / "c5.wav").string();
  CliResult r = cli.run({"play", image, "1", "--key", "C-5", "--output", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, out + ": slot 1 (SINE) at C5 (72): 2.20 s, 30000 Hz\n");
  const Wave w = readWave(out);
  EXPECT_EQ(w.samples.size(), 66000u);
  // The sample at the key's speed: every second one of the tone's.
  const auto sine = periodic(12288);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(w.samples[i], sine[2 * i]) << i;
  // An existing file stays unless --force.
  r = cli.run({"play", image, "1", "--output", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + out + ": already exists (--force replaces it)\n");
}

TEST(CliPlay, RefusesWhatItCannotPlay) {
  ScratchDir dir;
  Cli cli;
  DiskBuilder disk;
  addMadeTone(disk, MadeTone{});
  uint8_t* patch = disk.sector(126).data();
  std::memset(patch + 17, 9, 218);  // both layers name slot 10, which is free
  const std::string image = dir.write("sounds.img", disk.bytes()).string();
  const std::string out = (dir / "x.wav").string();
  const std::string take = dir.write("take.wav", wave16({1, 2, 3})).string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"play", take, "--velocity", "127", "--output", out}, 1,
       "tonarc: " + take + ": --key and --velocity play a TONE or a --patch of an image\n"},
      {{"play", image, "1", "--key", "X4"}, 2,
       "tonarc: --key: 'X4' is no key: a MIDI number 0-127 or a name such as C4, A#3, Bb2 (try "
       "'tonarc play --help')\n"},
      {{"play", image, "1", "--velocity", "0"}, 2, ""},
      {{"play", image, "1", "--patch", "1"}, 1, "tonarc: give a TONE or --patch, not both\n"},
      {{"play", image, "--patch", "17", "--output", out}, 1,
       "tonarc: " + image + ": no patch is numbered or named \"17\" (patches are 1-16)\n"},
      {{"play", image, "--patch", "1", "--output", out}, 1,
       "tonarc: " + image + ": patch 1 at C4 (60) names slot 10, which holds no tone: left out\n"
       "tonarc: " + image + ": patch 1 at C4 (60) sounds no tone\n"},
      {{"play", image, "--output", out}, 1, ""},
  };
  for (const Case& c : cases) {
    CliResult r = cli.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[2];
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err) << c.args[2];
    }
    EXPECT_FALSE(fs::exists(out)) << c.args[2];
  }
  // An image given without a TONE is read as a sound file, and says so.
  CliResult r = cli.run({"play", image, "--output", out});
  EXPECT_NE(r.err.find("(an image plays a TONE or a --patch of it)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tonarc::testing
