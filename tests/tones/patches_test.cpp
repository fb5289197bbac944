#include "tones/patches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "support/scripted_prompts.h"
#include "tones/tone_volumes.h"

namespace tonarc::testing {
namespace {

void patch(DiskBuilder& disk, int p, std::string_view name, std::initializer_list<uint8_t> tones) {
  uint8_t* record = disk.bytes().data() + sectors::kPatchArea * kSectorBytes + kPatchBytes * p;
  std::memset(record, 0, kPatchBytes);
  std::memcpy(record, name.data(), std::min<size_t>(name.size(), 12));
  std::memset(record + 17, 0x7F, 218);
  int at = 17;
  for (uint8_t t : tones) {
    record[at] = t;
    at = std::min(at + 100, 234);
  }
}

TEST(PatchListing, NamesAndTheUnitsOfTheMainTonesNamed) {
  ScriptedPrompts prompts;
  DiskBuilder disk;
  disk.tone(0, "A", 0, 0, 3).tone(1, "B", 0, 3, 2).tone(2, "SUB A", 0, 0, 3, 0);
  patch(disk, 0, "TWICE", {0, 0});
  patch(disk, 1, "SUB AND FREE", {2, 5});
  patch(disk, 2, "BOTH", {1, 0, 2});
  patch(disk, 3, std::string_view("CTRL\x01\x80X", 7), {31});
  MemoryVolume volume = openMemory(disk, prompts);
  PatchListing listing = listPatches(*volume);
  ASSERT_TRUE(listing.outcome.done());
  struct Want {
    const char* name;
    uint32_t units;
  };
  const Want want[] = {
      {"TWICE       ", 3}, {"SUB AND FREE", 0}, {"BOTH        ", 5}, {"CTRL  X     ", 0}};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(listing.patches[p].number, p);
    EXPECT_EQ(listing.patches[p].name, want[p].name) << p;
    EXPECT_EQ(listing.patches[p].units, want[p].units) << p;
  }
  EXPECT_EQ(listing.patches[2].bytes(), 5u * 24576);
}

TEST(PatchListing, AnUnreadablePatchAreaListsBlank) {
  ScriptedPrompts prompts;
  DiskBuilder disk;
  disk.tone(0, "A", 0, 0, 3);
  patch(disk, 0, "LOST", {0});
  MemoryVolume volume = openMemory(disk, prompts);
  volume.blocks->failRead(1);
  PatchListing listing = listPatches(*volume);
  EXPECT_EQ(listing.outcome, SectorOutcome::Failed);
  EXPECT_EQ(listing.patches[0].name, std::string(12, ' '));
}

}  // namespace
}  // namespace tonarc::testing
