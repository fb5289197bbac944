// Space in the real binary: tonarc plays the selected tone through ALSA's
// file plugin (over a null device), set up through ALSA_CONFIG_PATH as its
// default device, and the test reads what reached it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/scratch_dir.h"
#include "support/sounding_disk.h"
#include "support/tmux_pane.h"
#include "support/wave_bytes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

bool haveAlsa() {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  dlclose(library);
  return true;
}

// The 16-bit samples of a WAVE file's data chunk, as far as they are there.
std::vector<int16_t> waveSamples(const fs::path& file) {
  std::vector<int16_t> samples;
  if (!fs::exists(file)) return samples;
  const auto bytes = ScratchDir::read(file);
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = get32(bytes, at + 4);
    if (std::string(bytes.begin() + static_cast<ptrdiff_t>(at),
                    bytes.begin() + static_cast<ptrdiff_t>(at) + 4) == "data") {
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      for (size_t i = 0; i < n; ++i)
        samples.push_back(static_cast<int16_t>(get16(bytes, at + 8 + 2 * i)));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

TEST(TmuxAudition, SpacePlaysTheSelectedToneThroughTheSoundCard) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  if (!haveAlsa()) GTEST_SKIP() << "no ALSA library (libasound.so.2) on this machine";
  ScratchDir dir;
  const fs::path capture = dir.path() / "captured.wav";
  const fs::path config = dir.path() / "asound.conf";
  std::ofstream(config) << "pcm.!default {\n  type file\n  slave.pcm \"sink\"\n  file \""
                        << capture.string()
                        << "\"\n  format \"wav\"\n}\npcm.sink {\n  type null\n}\n";
  // SINE: a one shot of 12,000 samples at its own key, as many frames heard.
  DiskBuilder disk;
  MadeTone sine;
  sine.name = "SINE";
  sine.end = 12000;
  sine.loopMode = 2;
  sine.samples = periodicSine(12288, 60);
  addMadeTone(disk, sine);

  PaneSetup setup;
  setup.env = {"ALSA_CONFIG_PATH=" + config.string()};
  setup.prepare = [&](const fs::path& start) {
    fs::create_directories(start / "D_IMAGES");
    disk.writeTo(start / "D_IMAGES" / "A.SDK");
  };
  Pane pane(setup);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "SINE    ")) << pane.text(2, 0, 80);

  pane.press("Space");
  std::vector<int16_t> heard;
  for (int i = 0; i < 100 && heard.size() < 12000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    heard = waveSamples(capture);
  }
  ASSERT_GE(heard.size(), 12000u);
  // The sine's 200 periods reached the device.
  int rising = 0;
  for (size_t i = 1; i < 12000; ++i) rising += heard[i - 1] < 0 && heard[i] >= 0;
  EXPECT_NEAR(rising, 200, 2);
  // The screen went on all along.
  EXPECT_TRUE(pane.waitForText(2, 41, "SINE    "));
  quit(pane);
}

}  // namespace
}  // namespace tonarc::testing
