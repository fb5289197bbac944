#include "tones/patches.h"

#include <bitset>

#include "volume/catalogue_records.h"
#include "volume/tone_record.h"
#include "wave/sample_conversion.h"

namespace tonarc {

uint32_t PatchSummary::bytes() const { return units * kPcmUnitBytes; }

uint32_t patchUnits(const PatchRecord& patch, const ToneDirectory& entries) {
  std::bitset<kToneSlots> named;
  for (const PatchLayer& layer : patch.layers) {
    for (uint8_t t : layer) {
      if (t < kToneSlots) named.set(t);
    }
  }
  uint32_t units = 0;
  for (int t = 0; t < kToneSlots; ++t) {
    const ToneDirectoryEntry& entry = entries[t];
    if (!named[t] || isFreeSlot(entry) || entry.subtone == 1) continue;
    units += entry.unitCount;
  }
  return units;
}

PatchSummary summarizePatch(const Volume& volume, int number) {
  PatchSummary summary;
  summary.number = number;
  const PatchRecord& record = volume.patchArea[number];
  summary.name.assign(kPatchNameChars, ' ');
  const auto& name = record.name;
  for (int i = 0; i < kPatchNameChars; ++i) {
    auto c = static_cast<uint8_t>(name[i]);
    if (c >= 0x20 && c < 0x80) summary.name[i] = name[i];
  }
  summary.units = patchUnits(record, volume.toneDirectory);
  return summary;
}

PatchListing listPatches(Volume& volume) {
  PatchListing listing;
  listing.outcome = volume.readPatches();
  for (int p = 0; p < kPatchCount; ++p) listing.patches[p] = summarizePatch(volume, p);
  return listing;
}

}  // namespace tonarc
