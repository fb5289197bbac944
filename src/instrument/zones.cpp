#include "instrument/zones.h"

#include <cstdlib>
#include <limits>

namespace tonarc {

PatchZones zonesOf(const PatchRecord& patch) {
  PatchZones result;
  for (int layer = 0; layer < 2; ++layer) {
    const PatchLayer& keys = patch.layers[layer];
    int begin = 0;
    for (int i = 1; i <= kPatchLayerKeys; ++i) {
      if (i < kPatchLayerKeys && keys[i] == keys[begin]) continue;
      const int low = kPatchLayerFirstKey + begin, high = kPatchLayerFirstKey + i - 1;
      const uint8_t value = keys[begin];
      if (value < kToneSlots) {
        result.zones.push_back({layer, low, high, value});
      } else {
        result.foreign.push_back({layer, low, high, value});
      }
      begin = i;
    }
  }
  return result;
}

std::array<int, kPatchLayerKeys> keysToRoots(std::span<const int> roots) {
  std::array<int, kPatchLayerKeys> map{};
  map.fill(-1);
  for (int i = 0; i < kPatchLayerKeys; ++i) {
    const int key = kPatchLayerFirstKey + i;
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t r = 0; r < roots.size(); ++r) {
      const int distance = std::abs(key - roots[r]);
      if (distance < bestDistance || (distance == bestDistance && roots[r] > roots[best])) {
        best = static_cast<int>(r);
        bestDistance = distance;
      }
    }
    map[i] = best;
  }
  return map;
}

PatchLayer layerFromZones(std::span<const Zone> zones) {
  PatchLayer layer{};
  std::array<int, kPatchLayerKeys> zoneAt{};
  zoneAt.fill(-1);
  for (size_t z = 0; z < zones.size(); ++z) {
    for (int key = zones[z].low; key <= zones[z].high; ++key) {
      const int i = key - kPatchLayerFirstKey;
      if (i >= 0 && i < kPatchLayerKeys) zoneAt[i] = static_cast<int>(z);
    }
  }
  for (int i = 0; i < kPatchLayerKeys; ++i) {
    int z = zoneAt[i];
    if (z < 0) {
      // The nearest key that a zone holds; the higher one on a tie.
      for (int d = 1; d < kPatchLayerKeys && z < 0; ++d) {
        if (i + d < kPatchLayerKeys && zoneAt[i + d] >= 0) {
          z = zoneAt[i + d];
        } else if (i - d >= 0 && zoneAt[i - d] >= 0) {
          z = zoneAt[i - d];
        }
      }
    }
    layer[i] = z < 0 ? uint8_t{0} : static_cast<uint8_t>(zones[static_cast<size_t>(z)].tone);
  }
  return layer;
}

}  // namespace tonarc
