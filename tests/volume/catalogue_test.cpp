#include "volume/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>

#include "volume/tone_record.h"

namespace tonarc {
namespace {

using Sector = std::array<uint8_t, kSectorBytes>;

Sector headerWith(std::string_view model, std::string_view diskName) {
  Sector h{};
  std::memcpy(h.data() + 4, model.data(), model.size());
  std::memcpy(h.data() + 32, diskName.data(), diskName.size());
  return h;
}

TEST(Catalogue, DecodesTheHeader) {
  struct Case {
    std::string_view model, diskName;
    ModelKind kind;
    DiskType type;
  };
  const Case cases[] = {
      // The W-30 names its disk kind from byte 37, the others from byte 38.
      {"W-30    ", "W-30 Sound & Song Data Disk", ModelKind::W30, DiskType::SoundAndSong},
      {"W-30    ", "W-30 System Disk", ModelKind::W30, DiskType::SystemDisk},
      {"W-30    ", "W-30  Song Disk", ModelKind::W30, DiskType::SongOnly},
      {"W-30    ", "W-30  Sound", ModelKind::W30, DiskType::OtherType},
      {"S330    ", "S-330 Sound & Song", ModelKind::S330, DiskType::SoundAndSong},
      {"S330    ", "S-330 System", ModelKind::S330, DiskType::SystemDisk},
      {"S-10    ", "S-10 Sound", ModelKind::S10, DiskType::OtherType},
      {"S-50    ", "S-50__ Song", ModelKind::S50, DiskType::SongOnly},
      // Every S-550 disk counts as a Sound & Song disk.
      {"S550    ", "S-550 System", ModelKind::S550, DiskType::SoundAndSong},
      {"S500    ", "", ModelKind::S550, DiskType::SoundAndSong},
      {"", "W-30 Sound", ModelKind::OtherModel, DiskType::OtherType},
  };
  for (const Case& c : cases) {
    DiskIdentity id = decodeHeader(headerWith(c.model, c.diskName));
    EXPECT_EQ(id.model, c.kind) << c.model << "|" << c.diskName;
    EXPECT_EQ(id.diskType, c.type) << c.model << "|" << c.diskName;
  }
}

TEST(Catalogue, ModelNameIsFiveBytesAndANul) {
  Sector h = headerWith("ABCDEFGH", "");
  DiskIdentity id = decodeHeader(h);
  EXPECT_EQ(std::string_view(id.modelName.data()), "ABCDE");
  EXPECT_EQ(id.modelName[5], '\0');
}

TEST(Catalogue, ModelWordIsLittleEndianAtFour) {
  Sector h{};
  EXPECT_EQ(headerModelWord(h), 0);
  h[4] = 0x34;
  h[5] = 0x12;
  h[3] = h[6] = 0xFF;
  EXPECT_EQ(headerModelWord(h), 0x1234);
}

Sector directoryOf(std::initializer_list<std::array<uint8_t, 4>> tones) {
  // subtone, bank, firstUnit, unitCount of consecutive slots; the rest free.
  Sector d{};
  for (int slot = 0; slot < kToneSlots; ++slot) {
    d[slot * 16 + tone::kSubtone] = 1;
    d[slot * 16 + tone::kBank] = tone::kFreeBank;
  }
  int slot = 0;
  for (const auto& t : tones) {
    uint8_t* e = d.data() + 16 * slot++;
    e[tone::kSubtone] = t[0];
    e[tone::kBank] = t[1];
    e[tone::kFirstUnit] = t[2];
    e[tone::kUnitCount] = t[3];
  }
  return d;
}

TEST(Catalogue, CountsTheUnitsOfMainTones) {
  struct Case {
    const char* what;
    Sector directory;
    uint8_t usedA, usedB;
  };
  const Case cases[] = {
      {"empty", directoryOf({}), 0, 0},
      {"one in each bank", directoryOf({{0, 0, 0, 3}, {0, 1, 0, 5}}), 3, 5},
      {"subtones take none", directoryOf({{0, 0, 0, 4}, {1, 0, 0, 4}, {2, 1, 0, 9}}), 4, 0},
      {"a bank past B counts nowhere", directoryOf({{0, 2, 0, 7}, {0, 9, 0, 7}}), 0, 0},
      {"an overfull bank is full", directoryOf({{0, 0, 0, 10}, {0, 0, 10, 10}, {0, 1, 0, 18}}), 18,
       18},
      {"units past 255 in one bank", directoryOf({{0, 1, 0, 200}, {0, 1, 0, 200}}), 0, 18},
  };
  for (const Case& c : cases) {
    MemoryCount count = countUnits(c.directory);
    EXPECT_EQ(count.usedA, c.usedA) << c.what;
    EXPECT_EQ(count.usedB, c.usedB) << c.what;
    EXPECT_EQ(count.freeA, kUnitsPerBank - c.usedA) << c.what;
    EXPECT_EQ(count.freeB, kUnitsPerBank - c.usedB) << c.what;
  }
}

MemoLines memoOf(const std::array<std::string_view, kMemoLines>& text) {
  MemoLines lines{};
  for (int k = 0; k < kMemoLines; ++k)
    std::copy_n(text[k].begin(), kMemoLineLength, lines[k].begin());
  return lines;
}

TEST(Catalogue, MemoLinesLieFromFiftyOneTheLastFourInterleaved) {
  Sector sector;
  sector.fill(0xA5);
  packMemo(memoOf({"AAAAAAAAAAAA", "abcdefghijkl", "ABCDEFGHIJKL", "012345678901", "mnopqrstuvwx"}),
           sector);
  for (int i = 0; i < 51; ++i) ASSERT_EQ(sector[i], 0xA5) << i;
  for (int i = 51; i < 63; ++i) EXPECT_EQ(sector[i], 'A') << i;
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(sector.data() + 63), 8), "aA0mbB1n");
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(sector.data() + 107), 4), "lL1x");
  for (int i = 111; i < kSectorBytes; ++i) ASSERT_EQ(sector[i], 0xA5) << i;
}

TEST(Catalogue, MemoRoundTripsAndShowsNulAsSpace) {
  MemoLines lines =
      memoOf({"Line one    ", " second     ", "third line 3", "4th         ", "  the fifth!"});
  Sector sector{};
  packMemo(lines, sector);
  EXPECT_EQ(unpackMemo(sector), lines);

  sector[51] = 0;
  sector[63 + 4 * 11 + 3] = 0;  // the last character of line 5
  MemoLines shown = unpackMemo(sector);
  EXPECT_EQ(shown[0][0], ' ');
  EXPECT_EQ(shown[4][11], ' ');
  EXPECT_EQ(shown[4][10], 'h');
}

}  // namespace
}  // namespace tonarc
