// HFE images in the full-screen program: the chooser offers them, a panel
// shows one as it shows a raw image, and I copies between one and the
// floppy both ways, asking about the sectors the image lacks.

#include <gtest/gtest.h>

#include <filesystem>

#include "media/hfe_file.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kInstrumentHfe = fs::path(TONARC_TEST_DATA) / "disks/w30-blank-from-instrument.hfe";

fs::path images(AppHarness& h) { return h.home.path() / "D_IMAGES"; }

std::vector<uint8_t> hfeOf(const std::vector<uint8_t>& raw) {
  return std::get<std::vector<uint8_t>>(hfeFromRaw(raw));
}

TEST(HfePanel, APanelShowsAnHfeImageAndItsTones) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(0, "ONHFE", 0, 0, 2).memo({"FROM A STICK"});
  h.home.write("D_IMAGES/DSKA0001.HFE", hfeOf(disk.bytes()));
  h.console.type("d");
  h.console.extended(scan::kRight);
  h.console.type("\r\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.text(1, 24, 5), "W-30 ");
  EXPECT_EQ(h.text(3, 24, 15), "DSKA0001.HFE   ");
  EXPECT_EQ(h.text(2, 41, 8), "ONHFE   ");
  EXPECT_EQ(h.text(17, 11, 12), "FROM A STICK");
}

TEST(HfePanel, PcToRolandAsksAboutTheSectorsTheImageLacks) {
  AppHarness h;
  fs::copy_file(kInstrumentHfe, images(h) / "BLANK.hfe");
  h.floppy.disk.assign(kDiskBytes, 0xEE);
  h.console.type("i");
  h.console.extended(scan::kRight);  // PC>>Roland
  h.console.type("\r\r");            // the first file
  h.console.type("\x1b");            // Esc at the first bad sector: sector 9
  EXPECT_FALSE(h.runScript());
  EXPECT_NE(h.row(23).find("User Abort!!!"), std::string::npos) << h.row(23);
  // Nothing of the cylinder with the missing sector went onto the floppy,
  // and nothing after it.
  EXPECT_EQ(h.floppy.disk, std::vector<uint8_t>(kDiskBytes, 0xEE));
}

TEST(HfePanel, RolandToPcWritesAnHfeWhenTheNameSaysSo) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(0, "TOSTICK", 0, 0, 1).noisySamples(3);
  h.floppy.disk = disk.bytes();
  h.console.type("i\rDISK.HFE\r");  // the name field takes 8 characters
  EXPECT_FALSE(h.runScript());
  auto decoded = rawFromHfe(ScratchDir::read(images(h) / "DISK.HFE"));
  ASSERT_TRUE(std::holds_alternative<RawFromHfe>(decoded)) << std::get<std::string>(decoded);
  EXPECT_EQ(std::get<RawFromHfe>(decoded).image, disk.bytes());
  EXPECT_TRUE(std::get<RawFromHfe>(decoded).badSectors.empty());
}

}  // namespace
}  // namespace tonarc::testing
