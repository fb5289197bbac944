#include "instrument/zones.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonarc {
namespace {

// The roots' keys as runs: (low, high, root index) from key 12 to 120.
std::vector<std::array<int, 3>> runsOf(const std::array<int, kPatchLayerKeys>& map) {
  std::vector<std::array<int, 3>> runs;
  for (int i = 0; i < kPatchLayerKeys; ++i) {
    const int key = kPatchLayerFirstKey + i;
    if (!runs.empty() && runs.back()[2] == map[i]) {
      runs.back()[1] = key;
    } else {
      runs.push_back({key, key, map[i]});
    }
  }
  return runs;
}

TEST(ZoneRule, KeysGoToTheNearerRootTiesUpwardAndOutsideToTheNearest) {
  struct Case {
    std::vector<int> roots;
    std::vector<std::array<int, 3>> runs;
  } cases[] = {
      // One root takes every key.
      {{60}, {{12, 120, 0}}},
      // An odd gap has a middle key: the tie goes up (54 to 60, 66 to 72).
      {{48, 60, 72}, {{12, 53, 0}, {54, 65, 1}, {66, 120, 2}}},
      // An even gap splits without a tie.
      {{60, 63}, {{12, 61, 0}, {62, 120, 1}}},
      // Neighbours, and the order the roots come in does not matter.
      {{61, 60}, {{12, 60, 1}, {61, 120, 0}}},
      // Roots at and beyond the layer's ends.
      {{0, 127}, {{12, 63, 0}, {64, 120, 1}}},
      {{12, 120}, {{12, 65, 0}, {66, 120, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runsOf(keysToRoots(c.roots)), c.runs) << c.roots.front() << " ...";
  }
  EXPECT_EQ(keysToRoots({})[0], -1);
}

TEST(PatchZones, RunsOfEachLayerAndTheKeysThatNameNoToneOfTheDisk) {
  PatchRecord record{};
  record.layers[0].fill(3);
  for (int key = 65; key <= 120; ++key) record.layers[0][key - kPatchLayerFirstKey] = 4;
  record.layers[1].fill(0x7F);  // a ROM tone of the instrument
  record.layers[1][0] = 31;
  const PatchZones zones = zonesOf(record);
  EXPECT_EQ(zones.zones, (std::vector<Zone>{{0, 12, 64, 3}, {0, 65, 120, 4}, {1, 12, 12, 31}}));
  EXPECT_EQ(zones.foreign, (std::vector<ForeignZone>{{1, 13, 120, 0x7F}}));
  EXPECT_EQ(record.toneAt(0, 64), 3);
  EXPECT_EQ(record.toneAt(0, 121), 0xFF);
}

TEST(PatchZones, ALayerFromZonesFillsTheKeysBetweenAndOutsideFromTheNearest) {
  const std::vector<Zone> zones = {{0, 40, 50, 7}, {0, 60, 70, 9}};
  const PatchLayer layer = layerFromZones(zones);
  auto at = [&](int key) { return layer[key - kPatchLayerFirstKey]; };
  EXPECT_EQ(at(12), 7);
  EXPECT_EQ(at(50), 7);
  EXPECT_EQ(at(54), 7);
  EXPECT_EQ(at(55), 9);  // as far from 50 as from 60: the higher
  EXPECT_EQ(at(56), 9);
  EXPECT_EQ(at(120), 9);
  // A later zone wins where two overlap.
  const PatchLayer overlapped = layerFromZones(std::vector<Zone>{{0, 12, 120, 1}, {0, 60, 60, 2}});
  EXPECT_EQ(overlapped[60 - kPatchLayerFirstKey], 2);
  EXPECT_EQ(overlapped[61 - kPatchLayerFirstKey], 1);
}

}  // namespace
}  // namespace tonarc
