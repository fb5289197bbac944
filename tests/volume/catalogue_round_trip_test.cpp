// The catalogue of a disk the instrument formatted, read into the volume's
// records and written back from them: every byte of the patch area, the memo,
// the tone area and the tone directory comes back as it was, and the patch
// record's named fields read the bytes the disk holds at their offsets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/memory_blocks.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

constexpr int kFirstCatalogueSector = sectors::kPatchArea;  // 126
constexpr int kEndOfCatalogue = sectors::kBankA;            // 144: the areas end at 143

std::vector<uint8_t> instrumentBlank() {
  return ScratchDir::read(std::filesystem::path(TONARC_TEST_DATA) / "disks" /
                          "w30-blank-from-instrument.img");
}

std::vector<uint8_t> catalogueOf(const std::vector<uint8_t>& disk) {
  return {disk.begin() + kFirstCatalogueSector * kSectorBytes,
          disk.begin() + kEndOfCatalogue * kSectorBytes};
}

// The instrument's blank leaves these areas zero: the same disk with every
// catalogue byte different shows a byte the records drop or move as well.
std::vector<uint8_t> patterned(std::vector<uint8_t> disk) {
  for (int i = kFirstCatalogueSector * kSectorBytes; i < kEndOfCatalogue * kSectorBytes; ++i) {
    disk[i] = static_cast<uint8_t>((i * 7 + i / 251) ^ 0xA5);
  }
  return disk;
}

TEST(CatalogueRoundTrip, ARealDisksPatchAndToneAreasComeBackByteForByte) {
  const std::vector<uint8_t> blank = instrumentBlank();
  ASSERT_EQ(blank.size(), kDiskBytes);
  for (const auto& [what, disk] : {std::pair{"the instrument's blank", blank},
                                   std::pair{"its catalogue patterned", patterned(blank)}}) {
    SCOPED_TRACE(what);
    ScriptedPrompts prompts;
    MemoryVolume from(disk, prompts);
    ASSERT_TRUE(from->identify().done());
    ASSERT_TRUE(from->readPatches().done());
    ASSERT_TRUE(from->readMemo().done());
    ASSERT_TRUE(from->readToneAreas().done());

    // Onto a disk of other bytes, from the records alone.
    MemoryVolume to(std::vector<uint8_t>(kDiskBytes, 0xEE), prompts);
    to->patchArea = from->patchArea;
    to->memo = from->memo;
    to->toneArea = from->toneArea;
    to->toneDirectory = from->toneDirectory;
    ASSERT_TRUE(to->writePatches().done());
    ASSERT_TRUE(to->writeSectors(1, sectors::kMemo, endian::bytesOf(to->memo)).done());
    ASSERT_TRUE(to->writeToneAreas().done());
    ASSERT_TRUE(to->flush().done());
    EXPECT_TRUE(catalogueOf(*to.disk) == catalogueOf(disk));

    // Each named field of each patch is the byte at its offset.
    for (int p = 0; p < kPatchCount; ++p) {
      const PatchRecord& patch = from->patchArea[p];
      const auto byte = [&](int offset) {
        return disk[sectors::kPatchArea * kSectorBytes + p * kPatchBytes + offset];
      };
      SCOPED_TRACE("patch " + std::to_string(p + 1));
      for (int i = 0; i < 12; ++i) EXPECT_EQ(static_cast<uint8_t>(patch.name[i]), byte(i));
      EXPECT_EQ(patch.bendRange, byte(12));
      EXPECT_EQ(patch.aftertouchSense, byte(14));
      EXPECT_EQ(patch.keyMode, byte(15));
      EXPECT_EQ(patch.velocitySwitchThreshold, byte(16));
      for (int key = kPatchLayerFirstKey; key < kPatchLayerFirstKey + kPatchLayerKeys; ++key) {
        EXPECT_EQ(patch.toneAt(0, key), byte(17 + key - 12)) << key;
        EXPECT_EQ(patch.toneAt(1, key), byte(126 + key - 12)) << key;
      }
      EXPECT_EQ(patch.copySource, byte(235));
      EXPECT_EQ(patch.octaveShift, byte(236));
      EXPECT_EQ(patch.level, byte(237));
      EXPECT_EQ(patch.detune, byte(239));
      EXPECT_EQ(patch.velocityMixRatio, byte(240));
      EXPECT_EQ(patch.aftertouchAssign, byte(241));
      EXPECT_EQ(patch.keyAssign, byte(242));
      EXPECT_EQ(patch.outputAssign, byte(243));
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
