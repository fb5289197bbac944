#include "tones/patches.h"

#include <bitset>

#include "volume/tone_record.h"
#include "wave/sample_conversion.h"

namespace tonarc {

namespace {
constexpr int kToneRefFirst = 17;  // the bytes of a patch record that name tones
constexpr int kToneRefLast = 234;
}  // namespace

uint32_t PatchSummary::bytes() const { return units * kPcmUnitBytes; }

uint32_t patchUnits(std::span<const uint8_t, kPatchBytes> patch,
                    std::span<const uint8_t, kSectorBytes> directory) {
  std::bitset<kToneSlots> named;
  for (int i = kToneRefFirst; i <= kToneRefLast; ++i) {
    if (patch[i] < kToneSlots) named.set(patch[i]);
  }
  uint32_t units = 0;
  for (int t = 0; t < kToneSlots; ++t) {
    if (!named[t]) continue;
    const uint8_t* entry = directory.data() + t * kDirectoryEntryBytes;
    if (entry[tone::kBank] == tone::kFreeBank || entry[tone::kSubtone] == 1) continue;
    units += entry[tone::kUnitCount];
  }
  return units;
}

PatchSummary summarizePatch(const Volume& volume, int number) {
  PatchSummary summary;
  summary.number = number;
  auto record = std::span(volume.patchBuffer).subspan(static_cast<size_t>(number) * kPatchBytes)
                    .first<kPatchBytes>();
  summary.name.assign(kPatchNameChars, ' ');
  for (int i = 0; i < kPatchNameChars; ++i) {
    if (record[i] >= 0x20 && record[i] < 0x80) summary.name[i] = static_cast<char>(record[i]);
  }
  summary.units = patchUnits(record, volume.directoryBuffer);
  return summary;
}

PatchListing listPatches(Volume& volume) {
  PatchListing listing;
  listing.outcome = volume.readPatches();
  for (int p = 0; p < kPatchCount; ++p) listing.patches[p] = summarizePatch(volume, p);
  return listing;
}

}  // namespace tonarc
