// The real binary asks before it writes over a file, and names the cause of
// what went wrong: tmux runs tonarc, and the start directory is checked.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/tmux_pane.h"
#include "support/wave_bytes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

#define REQUIRE_TMUX()                                       \
  do {                                                       \
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing"; \
  } while (0)

void waitForMainScreen(Pane& pane) {
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForText(0, 11, "DRIVE 1 Information")) << pane.text(0, 0, 80);
}

bool waitForFileSize(const fs::path& file, uintmax_t size) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code ec;
  while (fs::file_size(file, ec) != size || ec) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return true;
}

// A tone inserted from WAVES/orig.wav is named "orig": P used to write its
// export over the very file it came from.
TEST(TmuxQuestions, PutToneKeepsTheWaveFileTheToneCameFrom) {
  REQUIRE_TMUX();
  Pane pane;
  waitForMainScreen(pane);
  DiskBuilder disk;
  disk.writeTo(pane.startDir() / "D_IMAGES" / "A.SDK");
  std::vector<int16_t> samples;
  for (int i = 0; i < 5000; ++i) samples.push_back(static_cast<int16_t>(i * 97));
  const std::vector<uint8_t> original = wave16(samples, 44100, 0, 5000);
  const fs::path waves = pane.startDir() / "WAVES";
  {
    std::ofstream out(waves / "orig.wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(original.data()),
              static_cast<std::streamsize>(original.size()));
  }

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(3, 24, "A.SDK")) << pane.text(3, 0, 80);
  pane.press("IC");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Select W30 memory bank.")));
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Please select wavefile!!!")));
  pane.press("Enter");
  // A 44.1 kHz file: resampled to 30 kHz, the first answer.
  ASSERT_TRUE(pane.waitFor([&] { return pane.text(23, 0, 80).find("44100 Hz") != std::string::npos; }))
      << pane.text(23, 0, 80);
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(23, 0, message("Want You select next wavefile ?")));
  pane.press("Right");
  pane.press("Enter");
  ASSERT_TRUE(pane.waitForText(2, 41, "orig    ")) << pane.text(2, 0, 80);

  pane.press("p");
  ASSERT_TRUE(pane.waitForText(
      23, 0, message("Want you copy all tone with subtones or only this part of tone?")));
  pane.press("Right");  // Tone
  pane.press("Enter");
  ASSERT_TRUE(
      pane.waitForText(23, 0, message("WAVES/orig.wav exists: Replace, New name or Cancel?")))
      << pane.text(23, 0, 80);
  EXPECT_TRUE(pane.waitForText(10, 26, "║ Replace  New name  Cancel ║")) << pane.text(10, 0, 80);
  pane.press("Enter");  // New name
  EXPECT_TRUE(pane.waitForText(23, 0, message("Wrote WAVES/orig-2.wav and WAVES/orig-2.ton")))
      << pane.text(23, 0, 80);
  EXPECT_TRUE(waitForFileSize(waves / "orig-2.ton", 134));
  EXPECT_TRUE(fs::exists(waves / "orig-2.wav"));
  EXPECT_EQ(ScratchDir::read(waves / "orig.wav"), original);
  EXPECT_FALSE(fs::exists(waves / "orig.ton"));
  quit(pane);
}

// A floppy device that is not there is named as missing, not as an empty drive.
TEST(TmuxQuestions, AMissingFloppyDeviceIsNamed) {
  REQUIRE_TMUX();
  Pane pane;  // its floppy device does not exist
  waitForMainScreen(pane);
  pane.press("d");
  ASSERT_TRUE(pane.waitForText(10, 33, " DISK  FILE ")) << pane.text(10, 0, 80);
  pane.press("Enter");
  // The device's path, cut to the room left, and the button shown.
  std::string device = (pane.scratchDir() / "nofloppy").string();
  if (device.size() > 27) device = device.substr(0, 26) + "~";
  ASSERT_TRUE(pane.waitForText(
      23, 0, message("No such device " + device + "! Connect the drive and press [Retry]")))
      << pane.text(23, 0, 80);
  EXPECT_TRUE(pane.waitForText(10, 32, "║ Retry  Cancel ║")) << pane.text(10, 0, 80);
  pane.press("Right");
  pane.press("Enter");  // Cancel
  quit(pane);
}

// An image given on the command line is in DRIVE 1 from the start.
TEST(TmuxQuestions, TheImageArgumentOpensInDriveOne) {
  REQUIRE_TMUX();
  DiskBuilder disk;
  disk.tone(0, "ARGTONE", 0, 0, 2);
  PaneSetup setup;
  setup.args = {"D_IMAGES/my disk.sdk"};
  setup.prepare = [&](const fs::path& start) {
    fs::create_directories(start / "D_IMAGES");
    disk.writeTo(start / "D_IMAGES" / "my disk.sdk");
  };
  Pane pane(setup);
  waitForMainScreen(pane);
  EXPECT_TRUE(pane.waitForText(3, 24, "my disk.sdk")) << pane.text(3, 0, 80);
  EXPECT_TRUE(pane.waitForText(2, 41, "ARGTONE")) << pane.text(2, 0, 80);
  quit(pane);
}

// F on the 1.44 MB disk of a later sampler refuses and leaves the file as
// it was; F on an empty file makes it a whole blank image once asked.
TEST(TmuxQuestions, FormatRefusesAFileOfAnotherSizeAndFillsAnEmptyOne) {
  REQUIRE_TMUX();
  const fs::path s760 = fs::path(TONARC_TEST_DATA) / "disks" / "s760-family-blank-1440k.img";
  PaneSetup setup;
  setup.prepare = [&](const fs::path& start) {
    fs::create_directories(start / "D_IMAGES");
    fs::copy_file(s760, start / "D_IMAGES" / "a-s760.img");
    std::ofstream(start / "D_IMAGES" / "b-empty.img");
  };
  Pane pane(setup);
  waitForMainScreen(pane);
  const fs::path images = pane.startDir() / "D_IMAGES";

  openImage(pane, 0);
  ASSERT_TRUE(pane.waitForText(3, 24, "a-s760.img")) << pane.text(3, 0, 80);
  pane.press("f");
  EXPECT_TRUE(pane.waitForText(
      23, 0,
      message("D_IMAGES/a-s760.img is 1,474,560 bytes, not a disk's 737,280: not formatted!")))
      << pane.text(23, 0, 80);
  EXPECT_EQ(ScratchDir::read(images / "a-s760.img"), ScratchDir::read(s760));

  openImage(pane, 1);
  ASSERT_TRUE(pane.waitForText(3, 24, "b-empty.img")) << pane.text(3, 0, 80);
  pane.press("f");
  ASSERT_TRUE(pane.waitForText(
      23, 0, message("D_IMAGES/b-empty.img is empty: make it a blank disk of 737,280 bytes?")))
      << pane.text(23, 0, 80);
  pane.press("Right");
  pane.press("Enter");
  EXPECT_TRUE(pane.waitForText(
      23, 0, message("Wrote D_IMAGES/b-empty.img, a blank W-30 disk of 737,280 bytes")))
      << pane.text(23, 0, 80);
  EXPECT_TRUE(waitForFileSize(images / "b-empty.img", 737280));
  EXPECT_TRUE(pane.waitForText(2, 24, "Sound&Song disk")) << pane.text(2, 0, 80);
  quit(pane);
}

// A locale that is not UTF-8 is said once, at start; a UTF-8 one says nothing.
TEST(TmuxQuestions, ALocaleThatIsNotUtf8IsSaidOnce) {
  REQUIRE_TMUX();
  struct Case {
    const char* locale;
    std::string status;
  };
  const Case cases[] = {
      {"C", "The locale is not UTF-8 (ANSI_X3.4-1968): the screen needs a UTF-8 terminal!"},
      {"C.UTF-8", "[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    PaneSetup setup;
    setup.locale = c.locale;
    Pane pane(setup);
    waitForMainScreen(pane);
    EXPECT_TRUE(pane.waitForText(23, 0, message(c.status))) << pane.text(23, 0, 80);
    // The frames are drawn all the same.
    EXPECT_EQ(pane.text(0, 0, 10), "─────────┬");
    // Said once: the next message takes its place.
    pane.press("Escape");
    ASSERT_TRUE(pane.waitForText(10, 32, "║ Continue  Quit! ║")) << pane.text(10, 0, 80);
    pane.press("Enter");  // Continue
    EXPECT_TRUE(pane.waitForText(
        23, 0, message("[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone")))
        << pane.text(23, 0, 80);
    quit(pane);
  }
}

}  // namespace
}  // namespace tonarc::testing
