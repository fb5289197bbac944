#pragma once
// The patches of a Sound & Song disk as data: each patch's name and the
// sample memory the tones it names take.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "volume/volume.h"

namespace tonarc {

constexpr int kPatchNameChars = 12;

struct PatchSummary {
  int number = 0;    // 0-15; people count them from 1
  std::string name;  // 12 characters, each byte outside 0x20-0x7F a blank
  uint32_t units = 0;
  uint32_t bytes() const;  // of 16-bit PCM: 24576 a unit
};

// The units of sample memory the tones a patch record names take: each main
// tone once, however often it is named; subtones and free slots take none.
uint32_t patchUnits(const PatchRecord& patch, const ToneDirectory& directory);

// Patch `number` of the volume's patch area, sized by its tone directory.
PatchSummary summarizePatch(const Volume& volume, int number);

struct PatchListing {
  SectorOutcome outcome;  // of reading the patch area; patches not read show blank
  std::array<PatchSummary, kPatchCount> patches;
};

// Reads the volume's patch area and lists it.
PatchListing listPatches(Volume& volume);

}  // namespace tonarc
