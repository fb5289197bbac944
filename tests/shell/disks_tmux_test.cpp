// The I, F and S commands in the real binary: tmux runs tonarc on image
// files and on a floppy device file, and the files are checked afterwards.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"
#include "volume/blank_disk.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kHelpLine =
    "[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone";

#define REQUIRE_TMUX()                                       \
  do {                                                       \
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing"; \
  } while (0)

// Every sector from 144 on tells its own number, so a sector copied to the
// wrong place, or written when it should not be, shows.
void patternSampleBanks(DiskBuilder& disk, int seed) {
  std::vector<uint8_t>& bytes = disk.bytes();
  for (size_t i = size_t{sectors::kBankA} * kSectorBytes; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i / kSectorBytes * 7 + i * 13 + seed);
  }
}

void waitForMainScreen(Pane& pane) {
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
}

TEST(TmuxDisks, ImageTransferBothWaysWhileThePanelsKeepTheirSources) {
  REQUIRE_TMUX();
  // The floppy drive is a plain file beside the start directory.
  Pane pane("../floppy.img");
  waitForMainScreen(pane);
  fs::path images = pane.startDir() / "D_IMAGES";
  DiskBuilder floppy;
  floppy.tone(0, "FLOPPY1", 0, 0, 2).memo({"ON FLOPPY"});
  patternSampleBanks(floppy, 1);
  floppy.writeTo(pane.scratchDir() / "floppy.img");
  DiskBuilder other;
  other.tone(0, "OTHER", 1, 0, 3).memo({"ON IMAGE"});
  patternSampleBanks(other, 2);
  other.writeTo(images / "OTHER.sdk");

  pane.press("d");
  pane.press("Enter");  // DISK
  ASSERT_TRUE(pane.waitForText(2, 41, "FLOPPY1 "));
  pane.press("Tab");
  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 61, "OTHER   "));
  pane.press("Tab");

  // Roland>>PC: the floppy into COPY.sdk.
  pane.press("i");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Reading or writing Roland disk image.")));
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(7, 26, "╔═╣ Roland>>PC ╠")) << pane.text(7, 0, 80);
  EXPECT_TRUE(pane.waitForText(8, 28, "Filename:"));
  EXPECT_TRUE(pane.waitForText(9, 28, "■■■■■■■■■■■■■■■■■■■■"));
  EXPECT_EQ(pane.text(11, 2, 1), "▌");  // the Disk Image lamp
  pane.type("COPY");
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Wrote D_IMAGES/COPY.sdk"), 60s))
      << pane.text(23, 0, 80);
  EXPECT_EQ(ScratchDir::read(images / "COPY.sdk"), floppy.bytes());
  EXPECT_EQ(pane.text(11, 2, 1), "│");
  EXPECT_EQ(pane.text(2, 2, 1), "▌");

  // PC>>Roland: OTHER.sdk, which DRIVE 2 holds open, onto the floppy.
  pane.press("i");
  pane.press("Right");
  pane.press("Enter");
  pane.press("Down");  // COPY.sdk, OTHER.sdk
  pane.press("Enter");
  ASSERT_TRUE(pane.waitFor(
      [&] { return ScratchDir::read(pane.scratchDir() / "floppy.img") == other.bytes(); }, 60s));
  ASSERT_TRUE(pane.waitForText(23, 0, message("Wrote OTHER.sdk to the diskette"), 60s))
      << pane.text(23, 0, 80);

  // Both panels keep their sources; the floppy's panel shows the disk the
  // floppy now holds.
  EXPECT_EQ(pane.text(2, 41, 8), "OTHER   ");
  EXPECT_EQ(pane.text(3, 24, 15), "Diskette       ");
  EXPECT_EQ(pane.text(17, 11, 12), "ON IMAGE    ");
  EXPECT_EQ(pane.text(2, 61, 8), "OTHER   ");
  EXPECT_EQ(pane.text(10, 24, 15), "OTHER.sdk      ");
  EXPECT_EQ(pane.text(17, 26, 12), "ON IMAGE    ");
  quit(pane);
  EXPECT_EQ(ScratchDir::read(images / "OTHER.sdk"), other.bytes());
}

TEST(TmuxDisks, FormatAnImageKeepsItsSampleBanks) {
  REQUIRE_TMUX();
  Pane pane;
  waitForMainScreen(pane);
  fs::path image = pane.startDir() / "D_IMAGES" / "OLD.sdk";
  DiskBuilder old;
  old.tone(0, "OLDTONE", 0, 0, 4).tone(5, "OLDSUB", 0, 0, 4, 0).memo({"OLD MEMO"});
  patternSampleBanks(old, 3);
  old.writeTo(image);

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "OLDTONE "));
  pane.press("f");
  ASSERT_TRUE(pane.waitForText(
      23, 0, message("This function will write W30 blank disk to your floppy or diskimage!!!")));
  pane.press("Right");
  pane.press("Enter");  // Format!
  ASSERT_TRUE(pane.waitForText(17, 11, " Formatted  ")) << pane.text(17, 0, 80);
  const char* memo[] = {" Formatted  ", "    with    ", "TONARC  V3.5",
                        "=====by=====", " T. Marovek "};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(pane.text(17 + k, 11, 12), memo[k]);
  EXPECT_EQ(pane.text(1, 24, 15), "W-30           ");
  EXPECT_EQ(pane.text(2, 24, 15), "Sound&Song disk");
  EXPECT_EQ(pane.text(3, 24, 15), "OLD.sdk        ");
  EXPECT_EQ(pane.text(4, 24, 15), "442368 b / 7.2s");
  EXPECT_EQ(pane.text(5, 24, 15), "442368 b / 7.2s");
  EXPECT_EQ(pane.text(6, 24, 15), "All Right!     ");
  for (int r = 2; r <= 17; ++r) EXPECT_EQ(pane.text(r, 41, 17), std::string(17, ' ')) << r;
  quit(pane);

  std::vector<uint8_t> after = ScratchDir::read(image);
  ASSERT_EQ(after.size(), size_t{kDiskBytes});
  std::array<uint8_t, kSectorBytes> want{};
  for (int s = 0; s < kBlankDiskSectors; ++s) {
    fillBlankDiskSector(s, want);
    EXPECT_EQ(std::memcmp(after.data() + s * kSectorBytes, want.data(), kSectorBytes), 0) << s;
  }
  EXPECT_TRUE(std::equal(after.begin() + 73728, after.end(), old.bytes().begin() + 73728));
}

TEST(TmuxDisks, PatchViewShowsSizesAndTOrEscReturnsToTheTones) {
  REQUIRE_TMUX();
  Pane pane;
  waitForMainScreen(pane);
  fs::path image = pane.startDir() / "D_IMAGES" / "P.sdk";
  DiskBuilder disk;
  disk.tone(0, "MAIN A", 0, 0, 3).tone(1, "MAIN B", 0, 3, 2).tone(2, "SUB A", 0, 0, 3, 0);
  disk.memo({"PATCH DISK"});
  auto patch = [&](int p, std::string_view name, std::initializer_list<uint8_t> tones) {
    uint8_t* record = disk.bytes().data() + sectors::kPatchArea * kSectorBytes + 256 * p;
    std::memset(record + 17, 0x40, 218);
    std::memcpy(record, name.data(), name.size());
    int at = 17;
    for (uint8_t t : tones) record[at++] = t;
  };
  patch(0, "ONE ONE TWO ", {0, 0, 1});
  patch(1, "SECOND      ", {1, 2});
  disk.writeTo(image);

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(2, 41, "MAIN A  "));
  pane.press("Down");
  ASSERT_TRUE(pane.waitForText(0, 49, " 2"));

  pane.press("s");
  ASSERT_TRUE(pane.waitForText(0, 43, "Patch")) << pane.text(0, 0, 80);
  EXPECT_TRUE(pane.waitForText(1, 41, "ONE ONE TWO      "));
  EXPECT_TRUE(pane.waitForText(2, 41, "SECOND           "));
  EXPECT_TRUE(pane.waitForText(15, 9, "│ Patch Size =122880 b / 2.0s │"));
  EXPECT_TRUE(pane.waitForText(17, 8, "Roland W30"));
  EXPECT_EQ(pane.text(0, 49, 2), " 1");
  EXPECT_EQ(pane.text(5, 2, 1), "▌");  // the Sound lamp
  pane.press("Down");
  EXPECT_TRUE(pane.waitForText(15, 23, " 49152 b / 0.8s"));
  EXPECT_TRUE(pane.waitForText(0, 49, " 2"));

  pane.press("t");
  ASSERT_TRUE(pane.waitForText(0, 43, "Tone ")) << pane.text(0, 0, 80);
  EXPECT_TRUE(pane.waitForText(17, 11, "PATCH DISK  "));
  EXPECT_EQ(pane.text(0, 49, 2), " 2");  // the tone selection where it was
  EXPECT_EQ(pane.text(2, 41, 8), "MAIN A  ");
  EXPECT_EQ(pane.text(3, 41, 8), "MAIN B  ");
  EXPECT_EQ(pane.text(15, 9, 31), "╞══════════ M E M O ══════════╡");
  EXPECT_EQ(pane.text(2, 2, 1), "▌");
  EXPECT_EQ(pane.text(5, 2, 1), "│");

  // Esc leaves as T does, and the help line comes back.
  pane.press("s");
  ASSERT_TRUE(pane.waitForText(0, 43, "Patch")) << pane.text(0, 0, 80);
  EXPECT_TRUE(pane.waitForText(23, 1, "Patches: [↑↓] [Space]")) << pane.text(23, 0, 80);
  pane.press("Escape");
  ASSERT_TRUE(pane.waitForText(0, 43, "Tone ")) << pane.text(0, 0, 80);
  EXPECT_TRUE(pane.waitForText(23, 0, message(kHelpLine))) << pane.text(23, 0, 80);
  EXPECT_EQ(pane.text(2, 41, 8), "MAIN A  ");
  quit(pane);
  // The view only reads.
  EXPECT_EQ(ScratchDir::read(image), disk.bytes());
}

}  // namespace
}  // namespace tonarc::testing
