#pragma once
// A disk whose tones are pure tones of known pitch, and patches over them,
// for tests that play what patch-out writes.

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/disk_builder.h"
#include "volume/catalogue_records.h"
#include "volume/tone_record.h"

namespace tonarc::testing {

constexpr double kLowHz = 300.0;   // slot 1, root 60: 6000 samples, looped from 1000
constexpr double kHighHz = 900.0;  // slot 2, root 72: one shot, 30000 samples (1 s)

inline void putSine(DiskBuilder& disk, int firstUnit, int samples, double hz) {
  for (int i = 0; i <= samples; ++i) {
    const long value = std::lround(1500.0 * std::sin(2 * M_PI * hz * i / 30000.0));
    putSampleWord(disk.bytes(), 0, firstUnit * kSamplesPerUnit + i,
                  static_cast<uint16_t>(value) & 0xFFF);
  }
}

// Sets patch `p` of the disk's bytes: its name, key mode and threshold, and
// each layer's tones as (first key, slot) steps from key 12 up.
inline void putPatch(DiskBuilder& disk, int p, std::string_view name, PatchKeyMode mode,
                     uint8_t threshold, const std::vector<std::pair<int, uint8_t>>& layer1,
                     const std::vector<std::pair<int, uint8_t>>& layer2) {
  PatchRecord record{};
  record.name.fill(' ');
  std::memcpy(record.name.data(), name.data(), name.size());
  record.bendRange = 2;
  record.keyMode = static_cast<uint8_t>(mode);
  record.velocitySwitchThreshold = threshold;
  record.octaveShift = 2;
  record.level = 127;
  const std::vector<std::pair<int, uint8_t>>* steps[2] = {&layer1, &layer2};
  for (int layer = 0; layer < 2; ++layer) {
    for (int i = 0; i < kPatchLayerKeys; ++i) {
      uint8_t tone = 0x7F;
      for (const auto& [key, slot] : *steps[layer]) {
        if (kPatchLayerFirstKey + i >= key) tone = slot;
      }
      record.layers[layer][i] = tone;
    }
  }
  std::memcpy(disk.sector(sectors::kPatchArea).data() + p * kPatchBytes, &record, sizeof record);
}

// Slot 1 "LOW" and slot 2 "HIGH"; patch 1 "SPLIT" plays LOW up to key 64 and
// HIGH from 65 (Normal); patch 2 "SWITCH" plays LOW below velocity 64 and
// HIGH from it (V-Sw), on every key.
inline DiskBuilder pureToneDisk() {
  DiskBuilder disk;
  disk.tone(0, "LOW", 0, 0, 1).addresses(0, 0, 6000, 1000);
  disk.blockByte(0, tone::kLoopMode, 0)
      .blockByte(0, tone::kOrigTone, 60)
      .blockByte(0, tone::kOutLevel, 127);
  disk.tone(1, "HIGH", 0, 1, 3).addresses(1, 0, 30000, 0);
  disk.blockByte(1, tone::kLoopMode, 2)
      .blockByte(1, tone::kOrigTone, 72)
      .blockByte(1, tone::kOutLevel, 127);
  putSine(disk, 0, 6000, kLowHz);
  putSine(disk, 1, 30000, kHighHz);
  putPatch(disk, 0, "SPLIT", PatchKeyMode::Normal, 64, {{12, 0}, {65, 1}}, {{12, 0}});
  putPatch(disk, 1, "SWITCH", PatchKeyMode::VSwitch, 64, {{12, 0}}, {{12, 1}});
  return disk;
}

}  // namespace tonarc::testing
