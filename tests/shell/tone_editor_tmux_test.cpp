// The tone editor in the real binary: tmux runs tonarc on a disk image,
// send-keys edits a tone and saves it, capture-pane reads the screen, and the
// image file is checked afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

TEST(TmuxToneEditor, EditAToneSaveItAndThePanelAndImageShowIt) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  fs::path image = pane.startDir() / "D_IMAGES" / "A.SDK";
  DiskBuilder disk;
  disk.tone(0, "OLDNAME", 0, 0, 2).tone(1, "OTHER", 1, 0, 1).addresses(0, 100, 20000, 5000);
  disk.fillSamples(0, 0, 2, 7);
  disk.writeTo(image);

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "OLDNAME "));
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(3, 13, "║ Name    : OLDNAME  ║")) << pane.text(3, 0, 80);
  ASSERT_TRUE(pane.waitForText(5, 15, "Start   :    100")) << pane.text(5, 0, 80);

  pane.press("Enter");
  pane.type("NEWNAME");
  pane.press("Enter");
  EXPECT_TRUE(pane.waitForText(3, 15, "Name    : NEWNAME ")) << pane.text(3, 0, 80);
  pane.press("Down");
  pane.press("Down");
  pane.press("Enter");
  pane.type("4321");
  pane.press("Enter");
  EXPECT_TRUE(pane.waitForText(5, 15, "Start   :   4321")) << pane.text(5, 0, 80);
  pane.press("Right");
  EXPECT_TRUE(pane.waitForText(5, 15, "Start   :   4322")) << pane.text(5, 0, 80);

  pane.press("Escape");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Want you save changes? (ENTER-Y/ESC-N)")));
  pane.press("Enter");
  EXPECT_TRUE(pane.waitForText(2, 41, "NEWNAME ")) << pane.text(2, 0, 80);
  // The window is gone: the panel and the list behind it are back.
  EXPECT_TRUE(pane.waitForText(3, 9, "│ Source     : A.SDK")) << pane.text(3, 0, 80);
  EXPECT_TRUE(pane.waitForText(6, 24, "All Right!"));
  quit(pane);

  auto out = ScratchDir::read(image);
  ASSERT_EQ(out.size(), kDiskBytes);
  std::vector<uint8_t> want = disk.bytes();
  uint8_t* block = want.data() + sectors::kToneParameterArea * kSectorBytes;
  std::memcpy(block, "NEWNAME ", 8);
  writeSampleAddress(block, tone::kStart, 4322);
  std::memcpy(want.data() + sectors::kToneDirectory * kSectorBytes, block, kDirectoryEntryBytes);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << "byte " << i;
}

}  // namespace
}  // namespace tonarc::testing
