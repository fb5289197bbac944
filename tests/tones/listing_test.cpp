#include "tones/listing.h"

#include <gtest/gtest.h>

#include "support/scripted_prompts.h"
#include "tones/tone_volumes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

DiskBuilder listedDisk() {
  DiskBuilder disk;
  disk.tone(0, "PIANO", 0, 0, 3)
      .addresses(0, 10, 30000, 500)
      .blockByte(0, tone::kLoopMode, 1)
      .tone(4, "PIANO", 1, 0, 2, -1, 1)
      .tone(5, "STRINGS", 1, 0, 2, 4)
      .addresses(5, 100, 200, 150)
      .tone(6, "12", 0, 3, 1)
      .tone(7, "Bass", 0, 4, 1);
  disk.blockByte(7, 3, 0);  // a NUL ends the name
  return disk;
}

TEST(ToneListing, UsedSlotsWithTheirPlacesAndTheFreeUnits) {
  ScriptedPrompts prompts;
  DiskBuilder disk = listedDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ToneListing listing = listTones(*volume);
  ASSERT_EQ(listing.tones.size(), 5u);
  const ToneEntry& piano = listing.tones[0];
  EXPECT_EQ(piano.slot, 0);
  EXPECT_EQ(piano.name, "PIANO   ");
  EXPECT_EQ(piano.bank, 0);
  EXPECT_EQ(piano.firstUnit, 0);
  EXPECT_EQ(piano.unitCount, 3);
  EXPECT_FALSE(piano.subtoneOf);
  EXPECT_EQ(piano.start, 10u);
  EXPECT_EQ(piano.end, 30000u);
  EXPECT_EQ(piano.loop, 500u);
  EXPECT_EQ(piano.loopMode, 1);
  EXPECT_EQ(piano.sampleRate, 30000u);
  EXPECT_EQ(listing.tones[1].sampleRate, 15000u);
  const ToneEntry& strings = listing.tones[2];
  EXPECT_EQ(strings.slot, 5);
  EXPECT_EQ(strings.subtoneOf, 4);
  EXPECT_EQ(strings.bank, 1);
  EXPECT_EQ(listing.tones[4].name, "Bas");
  EXPECT_EQ(listing.memory.usedA, 5);
  EXPECT_EQ(listing.memory.freeA, 13);
  EXPECT_EQ(listing.memory.freeB, 16);
  EXPECT_EQ(firstFreeSlot(*volume), 1);
}

TEST(ToneListing, FindByNumberOrName) {
  ScriptedPrompts prompts;
  DiskBuilder disk = listedDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  using Problem = ToneLookup::Problem;
  struct Case {
    const char* query;
    Problem problem;
    int slot;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {"1", Problem::None, 0, {}},
      {"32", Problem::None, 31, {}},  // free, but a slot all the same
      {"6", Problem::None, 5, {}},
      {"STRINGS", Problem::None, 5, {}},
      {"STRINGS  ", Problem::None, 5, {}},
      {"strings", Problem::NotFound, -1, {}},
      {"STRING", Problem::NotFound, -1, {}},
      {"PIANO", Problem::NotUnique, -1, {0, 4}},
      {"12", Problem::None, 11, {}},  // a number before a name
      {"33", Problem::NotFound, -1, {}},
      {"0", Problem::NotFound, -1, {}},
      {"Bas", Problem::None, 7, {}},
      {"", Problem::NotFound, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ToneLookup found = findTone(*volume, c.query);
    EXPECT_EQ(found.problem, c.problem);
    EXPECT_EQ(found.slot, c.slot);
    if (c.problem == Problem::NotUnique) {
      EXPECT_EQ(found.slots, c.slots);
    }
  }
  EXPECT_EQ(findTone(*volume, "PIANO").describe(),
            "the name \"PIANO\" is taken by slots 1, 5: give the slot number");
  EXPECT_EQ(findTone(*volume, "FLUTE").describe(),
            "no tone is named \"FLUTE\" (slots are numbered 1-32)");
}

TEST(ToneListing, AFullCatalogueHasNoFreeSlot) {
  ScriptedPrompts prompts;
  DiskBuilder disk;
  for (int slot = 0; slot < kToneSlots; ++slot) disk.tone(slot, "T", 0, 0, 0);
  MemoryVolume volume = openMemory(disk, prompts);
  EXPECT_EQ(firstFreeSlot(*volume), std::nullopt);
  EXPECT_EQ(listTones(*volume).tones.size(), 32u);
}

}  // namespace
}  // namespace tonarc::testing
