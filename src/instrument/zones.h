#pragma once
// The key map of a patch as zones, and the rule that makes a key map from a
// multisample's root keys.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "volume/catalogue_records.h"

namespace tonarc {

// A run of keys of one layer that play one tone.
struct Zone {
  int layer = 0;  // 0 or 1
  int low = 0;    // MIDI keys, both ends in
  int high = 0;
  int tone = 0;  // the slot, 0-31
  bool operator==(const Zone&) const = default;
};

// A run of keys whose entry names no tone of the disk (32 and up).
struct ForeignZone {
  int layer = 0;
  int low = 0;
  int high = 0;
  uint8_t value = 0;  // the entry as the record holds it
  bool operator==(const ForeignZone&) const = default;
};

struct PatchZones {
  std::vector<Zone> zones;  // layer 1's first, each layer's from the lowest key up
  std::vector<ForeignZone> foreign;
};

// The runs of equal entries of both layers.
PatchZones zonesOf(const PatchRecord& patch);

// For each key of a layer (12-120), the index of the root it takes: the
// nearer of the two roots around it, the higher one on a tie; below the
// lowest root the lowest, above the highest the highest. `roots` are MIDI
// keys, each at most once, in any order; none for no roots.
std::array<int, kPatchLayerKeys> keysToRoots(std::span<const int> roots);

// The keys of a layer filled from zones: each key of a zone takes its tone,
// and each key outside every zone the tone of the zone nearest to it (the
// higher on a tie), so that every key plays. Zones overlap only where the
// later one wins.
PatchLayer layerFromZones(std::span<const Zone> zones);

}  // namespace tonarc
