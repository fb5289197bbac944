#include "tones/listing.h"

#include "volume/tone_record.h"

namespace tonarc {

ToneListing listTones(const Volume& volume) {
  ToneListing listing;
  listing.memory = volume.memoryCount();
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* entry = volume.directoryEntry(slot);
    const uint8_t* block = volume.toneBlock(slot);
    if (entry[tone::kBank] == tone::kFreeBank) continue;
    ToneEntry t;
    t.slot = slot;
    for (int i = 0; i < 8 && entry[tone::kName + i] != 0; ++i) {
      t.name += static_cast<char>(entry[tone::kName + i]);
    }
    t.bank = entry[tone::kBank];
    t.firstUnit = entry[tone::kFirstUnit];
    t.unitCount = entry[tone::kUnitCount];
    if (entry[tone::kSubtone] != 0) t.subtoneOf = entry[tone::kMainTone];
    t.sampleRate = entry[tone::kRateCode] == 0 ? 30000 : 15000;
    t.start = readSampleAddress(block, tone::kStart);
    t.end = readSampleAddress(block, tone::kEnd);
    t.loop = readSampleAddress(block, tone::kLoop);
    t.loopMode = block[tone::kLoopMode];
    listing.tones.push_back(std::move(t));
  }
  return listing;
}

}  // namespace tonarc
