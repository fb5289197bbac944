#include "volume/blank_disk.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc {
namespace {

std::array<uint8_t, kSectorBytes> blankSector(int logical) {
  std::array<uint8_t, kSectorBytes> s;
  s.fill(0xA5);  // whatever the buffer held must not show through
  fillBlankDiskSector(logical, s);
  return s;
}

// Expected bytes written out from the table of the blank disk, region by region.
struct Region {
  int from, to;                // inclusive
  std::vector<uint8_t> bytes;  // one byte repeated over the region, or the region's bytes
};

std::vector<uint8_t> text(std::string_view t) { return {t.begin(), t.end()}; }

void expectRegions(const std::array<uint8_t, kSectorBytes>& got, const std::vector<Region>& regions,
                   const char* what) {
  int next = 0;
  for (const Region& r : regions) {
    ASSERT_EQ(r.from, next) << what << ": the regions leave a gap";
    for (int i = r.from; i <= r.to; ++i) {
      uint8_t want = r.bytes.size() == 1 ? r.bytes[0] : r.bytes[i - r.from];
      ASSERT_EQ(got[i], want) << what << " byte " << i;
    }
    next = r.to + 1;
  }
  ASSERT_EQ(next, kSectorBytes) << what;
}

TEST(BlankDisk, HeaderByteForByte) {
  expectRegions(blankSector(0),
                {{0, 3, {0}},
                 {4, 11, text("W-30    ")},
                 {12, 15, {0x06, 0x00, 0x00, 0x01}},
                 {16, 30, {' '}},
                 {31, 31, {0xFE}},
                 {32, 62, text("W-30 Sound & Song Data Disk    ")},
                 {63, 63, {0xFE}},
                 {64, 94, {' '}},
                 {95, 95, {0xFE}},
                 {96, 126, {' '}},
                 {127, 127, {0xFE}},
                 {128, 511, {0}}},
                "header");
}

TEST(BlankDisk, BothFatCopiesByteForByte) {
  for (int copy = 0; copy < 2; ++copy) {
    std::vector<uint8_t> fat;
    for (int s = 0; s < 3; ++s) {
      auto sector = blankSector(1 + 3 * copy + s);
      fat.insert(fat.end(), sector.begin(), sector.end());
    }
    ASSERT_EQ(fat.size(), 1536u);
    const uint8_t start[6] = {0xF9, 0xFF, 0xFF, 0x03, 0xF0, 0xFF};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fat[i], start[i]) << copy << " byte " << i;
    for (int i = 6; i <= 72; ++i) EXPECT_EQ(fat[i], 0) << copy << " byte " << i;
    EXPECT_EQ(fat[73], 0xF0) << copy;
    for (int i = 74; i <= 1071; ++i) EXPECT_EQ(fat[i], 0xFF) << copy << " byte " << i;
    EXPECT_EQ(fat[1072], 0x0F) << copy;
    for (int i = 1073; i < 1536; ++i) EXPECT_EQ(fat[i], 0) << copy << " byte " << i;

    // Decoded: the song list in 2-3, songs free in 4-48, 49-714 taken.
    auto entry = [&](int n) {
      int at = n * 3 / 2;
      int word = fat[at] | (fat[at + 1] << 8);
      return n % 2 == 0 ? word & 0xFFF : word >> 4;
    };
    EXPECT_EQ(entry(0), 0xFF9);
    EXPECT_EQ(entry(1), 0xFFF);
    EXPECT_EQ(entry(2), 3);
    EXPECT_EQ(entry(3), 0xFFF);
    for (int n = 4; n <= 48; ++n) EXPECT_EQ(entry(n), 0) << n;
    for (int n = 49; n <= 714; ++n) EXPECT_EQ(entry(n), 0xFFF) << n;
    for (int n = 715; n < 1024; ++n) EXPECT_EQ(entry(n), 0) << n;
  }
}

TEST(BlankDisk, RootDirectoryByteForByte) {
  expectRegions(blankSector(7),
                {{0, 10, text("TONARC V3.5")},
                 {11, 11, {0x08}},
                 {12, 31, {0}},
                 {32, 42, text("SONG    DIR")},
                 {43, 43, {0x20}},
                 {44, 57, {0}},
                 {58, 59, {0x02, 0x00}},
                 {60, 63, {0x00, 0x08, 0x00, 0x00}},
                 {64, 511, {0}}},
                "root directory");
}

TEST(BlankDisk, SongAreaRestPatchesAndMemoSurroundingsAreZero) {
  for (int s = 8; s <= 133; ++s) {
    auto sector = blankSector(s);
    for (int i = 0; i < kSectorBytes; ++i)
      ASSERT_EQ(sector[i], 0) << "sector " << s << " byte " << i;
  }
  auto memo = blankSector(134);
  for (int i = 0; i < 51; ++i) EXPECT_EQ(memo[i], 0) << i;
  for (int i = 111; i < 512; ++i) EXPECT_EQ(memo[i], 0) << i;
}

TEST(BlankDisk, MemoLinesAtTheirInterleavedPlaces) {
  auto memo = blankSector(134);
  const std::string_view lines[5] = {" Formatted  ", "    with    ", "TONARC  V3.5",
                                     "=====by=====", " T. Marovek "};
  for (int c = 0; c < 12; ++c) {
    EXPECT_EQ(memo[51 + c], lines[0][c]) << c;
    for (int k = 2; k <= 5; ++k)
      EXPECT_EQ(memo[63 + 4 * c + (k - 2)], lines[k - 1][c]) << k << " " << c;
  }
}

TEST(BlankDisk, ThirtyTwoFreeSlotsAndTheirDirectory) {
  std::vector<uint8_t> area;
  for (int s = 135; s <= 142; ++s) {
    auto sector = blankSector(s);
    area.insert(area.end(), sector.begin(), sector.end());
  }
  auto directory = blankSector(143);
  std::array<uint8_t, kToneBlockBytes> want;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    fillFreeSlotTemplate(want.data(), slot);
    const uint8_t* block = area.data() + slot * kToneBlockBytes;
    EXPECT_EQ(std::memcmp(block, want.data(), kToneBlockBytes), 0) << "slot " << slot;
    EXPECT_EQ(block[tone::kMainTone], slot);
    EXPECT_EQ(block[tone::kBank], tone::kFreeBank);
    EXPECT_EQ(std::memcmp(directory.data() + 16 * slot, block, 16), 0) << "entry " << slot;
  }
}

}  // namespace
}  // namespace tonarc
