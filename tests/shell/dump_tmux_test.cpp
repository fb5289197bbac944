// Z in the real binary: the dump of an image lands in WAVES.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

TEST(TmuxDump, ZWritesRepairWav) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Pane pane;
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
  DiskBuilder disk;
  disk.tone(0, "DUMPME", 0, 0, 1);
  for (size_t at = 144 * 512; at < disk.bytes().size(); ++at) disk.bytes()[at] = 0x7F;
  disk.writeTo(pane.startDir() / "D_IMAGES" / "A.SDK");

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "DUMPME"));
  pane.press("z");
  fs::path dump = pane.startDir() / "WAVES" / "repair.wav";
  // The file takes its name only when the last block is in.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(dump) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  quit(pane);

  auto bytes = ScratchDir::read(dump);
  ASSERT_EQ(bytes.size(), 884780u);
  // Packed bytes 7F 7F 7F unpack to the samples 0x7F70 and 0x7FF0.
  EXPECT_EQ(bytes[44], 0x70);
  EXPECT_EQ(bytes[45], 0x7F);
  EXPECT_EQ(bytes[46], 0xF0);
  EXPECT_EQ(bytes[47], 0x7F);
  EXPECT_EQ(std::distance(fs::directory_iterator(pane.startDir() / "WAVES"), {}), 1);
}

}  // namespace
}  // namespace tonarc::testing
