#include "volume/disk_layout.h"

#include <gtest/gtest.h>

#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc {
namespace {

TEST(DiskLayout, ModelFromTheFirstFourBytesOfTheModelName) {
  struct Case {
    std::string_view name;
    ModelKind model;
  };
  const Case cases[] = {
      {"W-30    ", ModelKind::W30},
      {"S550", ModelKind::S550},
      {"S500    ", ModelKind::S550},
      {"S330    ", ModelKind::S330},
      {"S-50    ", ModelKind::S50},
      {"S-10    ", ModelKind::S10},
      {"w-30    ", ModelKind::OtherModel},
      {"W-3", ModelKind::OtherModel},
      {"S-550   ", ModelKind::OtherModel},
      {"", ModelKind::OtherModel},
      {std::string_view("\0\0\0\0", 4), ModelKind::OtherModel},
  };
  for (const Case& c : cases) EXPECT_EQ(modelFromName(c.name), c.model) << c.name;
}

TEST(DiskLayout, DiskTypeFromFourBytesOfTheDiskName) {
  struct Case {
    std::string_view bytes;
    DiskType type;
    std::string_view text;
  };
  const Case cases[] = {
      {"Sound & Song", DiskType::SoundAndSong, "Sound&Song disk"},
      {" Song Disk", DiskType::SongOnly, "Song disk"},
      {"Syst", DiskType::SystemDisk, "System disk"},
      {"Song", DiskType::OtherType, "Unknown"},
      {"soun", DiskType::OtherType, "Unknown"},
      {"", DiskType::OtherType, "Unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diskTypeFromBytes(c.bytes), c.type) << c.bytes;
    EXPECT_EQ(diskTypeText(diskTypeFromBytes(c.bytes)), c.text) << c.bytes;
  }
}

TEST(DiskLayout, ChsOfSector) {
  struct Case {
    int logical, cylinder, head, sector;
  };
  const Case cases[] = {
      {0, 0, 0, 1},  {8, 0, 0, 9},   {9, 0, 1, 1},     {17, 0, 1, 9},
      {18, 1, 0, 1}, {143, 7, 1, 9}, {1439, 79, 1, 9},
  };
  for (const Case& c : cases) {
    Chs chs = chsOfSector(c.logical);
    EXPECT_EQ(chs.cylinder, c.cylinder) << c.logical;
    EXPECT_EQ(chs.head, c.head) << c.logical;
    EXPECT_EQ(chs.sector, c.sector) << c.logical;
  }
}

TEST(DiskLayout, EverySectorHasItsOwnTrackPlace) {
  for (int l = 0; l < kDiskSectors; ++l) {
    Chs chs = chsOfSector(l);
    ASSERT_GE(chs.sector, 1) << l;
    ASSERT_LE(chs.sector, 9) << l;
    ASSERT_EQ((chs.cylinder * 2 + chs.head) * 9 + chs.sector - 1, l);
  }
}

TEST(DiskLayout, UnitsOfTheBanks) {
  EXPECT_EQ(firstSectorOfUnit(0, 0), sectors::kBankA);
  EXPECT_EQ(firstSectorOfUnit(0, 17), 756);
  EXPECT_EQ(firstSectorOfUnit(0, 17) + kSectorsPerUnit - 1, 791);
  EXPECT_EQ(firstSectorOfUnit(1, 0), sectors::kBankB);
  EXPECT_EQ(firstSectorOfUnit(1, 17) + kSectorsPerUnit, kDiskSectors);
}

}  // namespace
}  // namespace tonarc
