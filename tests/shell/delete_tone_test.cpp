#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

constexpr uint8_t kDown = 0x50, kRight = 0x4D, kDel = 0x53;

// The floppy in drive 1, `slot` selected.
void loadAndSelect(AppHarness& h, DiskBuilder& disk, int slot) {
  h.floppy.disk = disk.bytes();
  h.console.type("d\r");
  for (int i = 0; i < slot; ++i) h.console.extended(kDown);
  EXPECT_FALSE(h.runScript());
}

// Del, then the answers: '>' moves right, '@' takes a snapshot.
void del(AppHarness& h, std::string_view answers) {
  h.console.extended(kDel);
  for (char k : answers) {
    if (k == '>') {
      h.console.extended(kRight);
    } else if (k == '@') {
      h.console.snapshot();
    } else {
      h.console.key(static_cast<uint8_t>(k));
    }
  }
  EXPECT_FALSE(h.runScript());
}

const uint8_t* diskBlock(const AppHarness& h, int slot) {
  return h.floppy.disk.data() + sectors::kToneParameterArea * 512 + slot * 128;
}

bool isFreeSlot(const AppHarness& h, int slot) {
  std::array<uint8_t, 128> want;
  fillFreeSlotTemplate(want.data(), slot);
  return std::memcmp(diskBlock(h, slot), want.data(), 128) == 0 &&
         std::memcmp(h.floppy.disk.data() + 143 * 512 + 16 * slot, want.data(), 16) == 0;
}

TEST(ToneDelete, TheGapIsClosedAndSubtonesFollowTheirMainTone) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(3, "FIRST", 0, 0, 2)
      .tone(0, "SECOND", 0, 2, 3)
      .tone(7, "THIRD", 0, 5, 1)
      .tone(1, "SUB 2", 0, 2, 3, 0)
      .tone(8, "SUB 3", 0, 5, 1, 7)
      .tone(10, "SUB 1", 0, 0, 2, 3)
      .tone(12, "BANK B", 1, 0, 2)
      .fillSamples(0, 0, 18, 4)
      .fillSamples(1, 0, 18, 5);
  loadAndSelect(h, disk, 3);
  del(h, "@>\r");

  ASSERT_EQ(h.console.snapshots().size(), 1u);
  EXPECT_EQ(h.console.snapshots()[0].rowText(23), messageRow("Are you sure to delete tone?"));
  EXPECT_EQ(h.app.ui().messageHistory, (19 << 8) | 1);  // the moves were announced

  struct Want {
    int slot, firstUnit, unitCount;
  };
  for (Want w : {Want{0, 0, 3}, Want{1, 0, 3}, Want{7, 3, 1}, Want{8, 3, 1}, Want{12, 0, 2}}) {
    EXPECT_EQ(diskBlock(h, w.slot)[tone::kFirstUnit], w.firstUnit) << w.slot;
    EXPECT_EQ(diskBlock(h, w.slot)[tone::kUnitCount], w.unitCount) << w.slot;
    EXPECT_EQ(h.floppy.disk[143 * 512 + 16 * w.slot + 14], w.firstUnit) << w.slot;
  }
  EXPECT_TRUE(isFreeSlot(h, 3));
  EXPECT_TRUE(isFreeSlot(h, 10));

  // Units 0-2 hold the old 2-4, unit 3 the old 5; 4 and 5 keep what they held.
  auto from = [](int k) { return k < 4 * 12288 ? k + 2 * 12288 : k; };
  for (int k = 0; k < 18 * 12288; ++k) {
    ASSERT_EQ(sampleWord(h.floppy.disk, 0, k), samplePattern(4, from(k))) << "sample " << k;
  }
  for (int k = 0; k < 18 * 12288; k += 97) {
    ASSERT_EQ(sampleWord(h.floppy.disk, 1, k), samplePattern(5, k)) << "bank B sample " << k;
  }

  EXPECT_EQ(h.text(4, 24, 15), "344064 b / 5.6s");  // usedA = 4
  EXPECT_EQ(h.text(5, 41, 8), "        ");
  EXPECT_EQ(h.text(2, 41, 8), "SECOND  ");
  EXPECT_EQ(h.row(23), messageRow("[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone"));
}

TEST(ToneDelete, CancelOrEscChangesNothing) {
  for (std::string_view answer : {"\r", "\x1b"}) {
    AppHarness h;
    DiskBuilder disk;
    disk.tone(0, "KEEP", 0, 0, 2).tone(1, "AFTER", 0, 2, 1).fillSamples(0, 0, 3, 1);
    loadAndSelect(h, disk, 0);
    int writes = h.floppy.writes;
    del(h, answer);
    EXPECT_EQ(h.floppy.writes, writes);
    EXPECT_EQ(h.floppy.disk, disk.bytes());
    EXPECT_EQ(h.text(2, 41, 8), "KEEP    ");
  }
}

TEST(ToneDelete, ASubtoneAloneIsFreedAndNoDataMoves) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(0, "MAIN", 1, 0, 2).tone(4, "SUB", 1, 0, 2, 0).tone(5, "NEXT", 1, 2, 1)
      .fillSamples(1, 0, 3, 2);
  loadAndSelect(h, disk, 4);
  del(h, ">\r");
  EXPECT_TRUE(isFreeSlot(h, 4));
  EXPECT_EQ(std::memcmp(diskBlock(h, 0), disk.sector(135).data(), 128), 0);
  EXPECT_EQ(diskBlock(h, 5)[tone::kFirstUnit], 2);
  EXPECT_EQ(std::vector<uint8_t>(h.floppy.disk.begin() + 144 * 512, h.floppy.disk.end()),
            std::vector<uint8_t>(disk.bytes().begin() + 144 * 512, disk.bytes().end()));
}

TEST(ToneDelete, AMainToneTakesItsSubtonesAndOnlyItsBankMoves) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(2, "GONE B", 1, 0, 3)
      .tone(3, "SUB 1", 1, 0, 3, 2)
      .tone(9, "SUB 2", 1, 0, 3, 2)
      .tone(4, "STAY A", 0, 3, 2)   // the same unit number, but in bank A
      .tone(5, "FILL A", 0, 0, 3)
      .tone(6, "MOVE B", 1, 3, 1)
      .fillSamples(0, 0, 18, 6)
      .fillSamples(1, 0, 18, 7);
  loadAndSelect(h, disk, 2);
  del(h, ">\r");
  for (int slot : {2, 3, 9}) EXPECT_TRUE(isFreeSlot(h, slot)) << slot;
  EXPECT_EQ(diskBlock(h, 4)[tone::kFirstUnit], 3);
  EXPECT_EQ(diskBlock(h, 6)[tone::kFirstUnit], 0);
  for (int k = 0; k < 18 * 12288; k += 13) {
    ASSERT_EQ(sampleWord(h.floppy.disk, 0, k), samplePattern(6, k)) << "bank A sample " << k;
  }
  for (int k = 0; k < 12288; ++k) {
    ASSERT_EQ(sampleWord(h.floppy.disk, 1, k), samplePattern(7, 3 * 12288 + k)) << k;
  }
  EXPECT_EQ(h.text(5, 24, 15), "417792 b / 6.8s");  // usedB = 1
}

TEST(ToneDelete, TheOnlyToneOfABankLeavesItEmpty) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(6, "ONLY", 0, 0, 7).fillSamples(0, 0, 7, 3);
  loadAndSelect(h, disk, 6);
  h.floppy.log.clear();
  del(h, ">\r");
  EXPECT_TRUE(isFreeSlot(h, 6));
  ASSERT_FALSE(h.floppy.log.empty());
  for (const auto& access : h.floppy.log) {
    EXPECT_LT(access.at.cylinder, 8) << "a sample block was touched";
  }
  EXPECT_EQ(h.text(4, 24, 15), "442368 b / 7.2s");
}

TEST(ToneDelete, AToneOfNoUnitsIsFreedWithoutTheQuestion) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(1, "EMPTY", 0, 4, 0).tone(0, "REAL", 0, 0, 4);
  loadAndSelect(h, disk, 1);
  CellScreen before = h.console.screen();
  del(h, "");  // no key: a question would find the script dry
  const uint8_t* b = diskBlock(h, 1);
  EXPECT_EQ(b[tone::kBank], tone::kFreeBank);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 5), "EMPTY");  // only the bank byte
  EXPECT_EQ(h.floppy.disk[143 * 512 + 16 + 13], tone::kFreeBank);
  EXPECT_EQ(diskBlock(h, 0)[tone::kFirstUnit], 0);
  EXPECT_EQ(h.text(3, 41, 8), "        ");
  EXPECT_EQ(h.row(23), before.rowText(23));
}

}  // namespace
}  // namespace tonarc::testing
