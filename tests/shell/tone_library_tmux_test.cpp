// The C and Del commands in the real binary: tmux runs tonarc on two disk
// images, send-keys types, capture-pane reads the screen, and the image
// files are checked afterwards.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

TEST(TmuxToneLibrary, CopyAToneWithItsSubtoneToTheOtherImage) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  fs::path images = pane.startDir() / "D_IMAGES";
  DiskBuilder source;
  source.tone(0, "TMUXMAIN", 0, 3, 2).tone(1, "TMUXSUB", 0, 3, 2, 0).fillSamples(0, 0, 18, 11);
  source.writeTo(images / "A.SDK");
  DiskBuilder().writeTo(images / "B.SDK");

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "TMUXMAIN"));
  pane.press("Tab");
  openImage(pane, 1);
  ASSERT_TRUE(pane.waitForText(10, 24, "B.SDK"));
  pane.press("Tab");

  pane.press("c");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Want you copy all tone with subtones or only this part of tone?")));
  ASSERT_TRUE(pane.waitForText(10, 32, "║ All  Tone ║")) << pane.text(10, 0, 80);
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Select W30 memory bank.")));
  pane.press("Enter");
  EXPECT_TRUE(pane.waitForText(2, 61, "TMUXMAIN"));
  // What the copy said while it worked goes with it.
  EXPECT_TRUE(pane.waitForText(23, 0, message("[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone")));
  EXPECT_TRUE(pane.waitForText(3, 61, "TMUXSUB "));
  EXPECT_TRUE(pane.waitForText(11, 24, "393216 b / 6.4s"));
  // Drive 1, the source, is still the one the keys work on.
  pane.press("Down");
  EXPECT_TRUE(pane.waitForText(0, 49, " 2"));
  EXPECT_TRUE(pane.waitForText(0, 69, " 1"));
  quit(pane);

  auto out = ScratchDir::read(images / "B.SDK");
  ASSERT_EQ(out.size(), kDiskBytes);
  for (int k = 0; k < 2 * 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 0, k), samplePattern(11, 3 * 12288 + k)) << "sample " << k;
  }
  const uint8_t* area = out.data() + sectors::kToneParameterArea * 512;
  EXPECT_EQ(area[tone::kFirstUnit], 0);
  EXPECT_EQ(area[tone::kUnitCount], 2);
  EXPECT_EQ(area[128 + tone::kSubtone], 1);
  EXPECT_EQ(area[128 + tone::kMainTone], 0);
  EXPECT_EQ(ScratchDir::read(images / "A.SDK"), source.bytes());
}

TEST(TmuxToneLibrary, DeleteAToneAndTheNextMovesDown) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  fs::path images = pane.startDir() / "D_IMAGES";
  DiskBuilder disk;
  disk.tone(0, "FIRST", 1, 0, 2).tone(1, "SECOND", 1, 2, 2).tone(2, "SUB", 1, 2, 2, 1)
      .fillSamples(1, 0, 18, 12);
  disk.writeTo(images / "A.SDK");

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "FIRST   "));
  pane.press("DC");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Are you sure to delete tone?")));
  pane.press("Right");
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(5, 24, "393216 b / 6.4s")) << pane.text(5, 0, 80);
  EXPECT_TRUE(pane.waitForText(2, 41, "        "));
  EXPECT_TRUE(pane.waitForText(3, 41, "SECOND  "));
  quit(pane);

  auto out = ScratchDir::read(images / "A.SDK");
  ASSERT_EQ(out.size(), kDiskBytes);
  for (int k = 0; k < 2 * 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 1, k), samplePattern(12, 2 * 12288 + k)) << "sample " << k;
  }
  const uint8_t* area = out.data() + sectors::kToneParameterArea * 512;
  EXPECT_EQ(area[tone::kBank], tone::kFreeBank);
  EXPECT_EQ(area[128 + tone::kFirstUnit], 0);
  EXPECT_EQ(area[256 + tone::kFirstUnit], 0);
}

}  // namespace
}  // namespace tonarc::testing
