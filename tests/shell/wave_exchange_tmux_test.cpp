// Ins and P in the real binary: a WAVE file becomes a tone of an image, and
// the tone goes back to the PC as a WAVE file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"
#include "support/wave_bytes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

bool waitForFileSize(const fs::path& file, uintmax_t size) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code ec;
  while (fs::file_size(file, ec) != size || ec) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return true;
}

TEST(TmuxWaveExchange, InsertAWaveThenPutTheToneBack) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  fs::path image = pane.startDir() / "D_IMAGES" / "A.SDK";
  DiskBuilder disk;
  disk.tone(0, "FIRST", 0, 0, 2).tone(1, "SECOND", 1, 0, 1);
  disk.writeTo(image);
  std::vector<int16_t> samples;
  for (int i = 0; i < 20000; ++i) samples.push_back(static_cast<int16_t>(i * 331));
  std::vector<uint8_t> wave = wave16(samples, 15000, 500, 20000);
  {
    std::ofstream out(pane.startDir() / "WAVES" / "TMUXWAVE.WAV", std::ios::binary);
    out.write(reinterpret_cast<const char*>(wave.data()),
              static_cast<std::streamsize>(wave.size()));
  }

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "FIRST"));
  EXPECT_TRUE(pane.waitForText(4, 24, "393216 b / 6.4s")) << pane.text(4, 0, 80);
  pane.press("Down");
  pane.press("Down");
  pane.press("IC");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Select W30 memory bank.")));
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Please select wavefile!!!")));
  ASSERT_TRUE(pane.waitForText(4, 18, "Sample name  │Bits│Size in b║")) << pane.text(4, 0, 80);
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Want You select next wavefile ?")));
  EXPECT_TRUE(pane.waitForText(5, 18, "TMUXWAVE.WAV │ 16 │   40000")) << pane.text(5, 0, 80);
  pane.press("Right");
  pane.press("Enter");
  // 20001 sample slots take two units of bank A.
  ASSERT_TRUE(pane.waitForText(4, 41, "TMUXWAVE")) << pane.text(4, 0, 80);
  EXPECT_TRUE(pane.waitForText(4, 24, "344064 b / 5.6s")) << pane.text(4, 0, 80);
  EXPECT_TRUE(pane.waitForText(
      23, 0, message("[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone")));

  pane.press("p");
  ASSERT_TRUE(pane.waitForText(
      23, 0, message("Want you copy all tone with subtones or only this part of tone?")));
  pane.press("Right");
  pane.press("Enter");
  fs::path exported = pane.startDir() / "WAVES" / "TMUXWAVE.wav";
  EXPECT_TRUE(waitForFileSize(exported, 159 + 40000));
  EXPECT_TRUE(waitForFileSize(pane.startDir() / "WAVES" / "TMUXWAVE.ton", 134));
  quit(pane);

  auto out = ScratchDir::read(image);
  ASSERT_EQ(out.size(), kDiskBytes);
  const uint8_t* block = out.data() + sectors::kToneParameterArea * 512 + 2 * 128;
  EXPECT_EQ(block[tone::kBank], 0);
  EXPECT_EQ(block[tone::kFirstUnit], 2);
  EXPECT_EQ(block[tone::kUnitCount], 2);
  EXPECT_EQ(block[tone::kRateCode], 1);
  EXPECT_EQ(readSampleAddress(block, tone::kEnd), 20000u);
  EXPECT_EQ(readSampleAddress(block, tone::kLoop), 500u);

  auto back = ScratchDir::read(exported);
  ASSERT_EQ(back.size(), 159u + 40000);
  EXPECT_EQ(get32(back, 24), 15000u);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(get16(back, 44 + 2 * i), static_cast<uint16_t>(samples[i]) & 0xFFF0) << i;
  }
  EXPECT_EQ(get32(back, 44 + 40000 + 52), 500u);
  EXPECT_EQ(get32(back, 44 + 40000 + 56), 20000u);
}

}  // namespace
}  // namespace tonarc::testing
