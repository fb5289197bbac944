#include "tones/listing.h"

#include <array>

#include "volume/tone_record.h"

namespace tonarc {

std::vector<ToneListing> listTones(const Volume& volume) {
  std::vector<ToneListing> tones;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* entry = volume.directoryEntry(slot);
    const uint8_t* block = volume.toneBlock(slot);
    const uint8_t bank = entry[tone::kBank];
    if (bank == tone::kFreeBank) continue;
    ToneListing t;
    t.slot = slot;
    for (int i = 0; i < 8 && entry[tone::kName + i] != 0; ++i) {
      t.name += static_cast<char>(entry[tone::kName + i]);
    }
    while (!t.name.empty() && t.name.back() == ' ') t.name.pop_back();
    if (bank <= 1) t.bank = bank;
    t.firstUnit = entry[tone::kFirstUnit];
    t.units = entry[tone::kUnitCount];
    if (entry[tone::kSubtone] != 0) t.subtoneOf = entry[tone::kMainTone];
    t.rateCode = entry[tone::kRateCode];
    t.start = readSampleAddress(block, tone::kStart);
    t.end = readSampleAddress(block, tone::kEnd);
    t.loop = readSampleAddress(block, tone::kLoop);
    t.loopMode = block[tone::kLoopMode];
    tones.push_back(std::move(t));
  }
  return tones;
}

std::string_view loopModeName(uint8_t mode) {
  constexpr std::array<std::string_view, 4> kNames = {"Forward", "Alternate", "One Shot",
                                                      "Reverse"};
  return mode < kNames.size() ? kNames[mode] : std::string_view{};
}

}  // namespace tonarc
