#pragma once
// What a volume's tone catalogue holds, as data: the used slots with their
// places and sample addresses, and the free units of each bank.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "volume/volume.h"

namespace tonarc {

struct ToneEntry {
  int slot = 0;      // 0-31; people count them from 1
  std::string name;  // as stored: code page 437, up to 8 characters, cut at a NUL
  int bank = 0;      // 0 A, 1 B; a damaged block may name another
  int firstUnit = 0;
  int unitCount = 0;
  std::optional<int> subtoneOf;  // the main tone's slot, for a subtone
  uint32_t start = 0;            // sample addresses, counted from the tone's first unit
  uint32_t end = 0;
  uint32_t loop = 0;
  uint8_t loopMode = 0;  // 0 forward, 1 alternate, 2 one shot, 3 reverse
  uint32_t sampleRate = 30000;
};

struct ToneListing {
  std::vector<ToneEntry> tones;  // every slot that is not free, in slot order
  MemoryCount memory;            // units used and free in each bank
};

// From the volume's catalogue buffers, as last read or written.
ToneListing listTones(const Volume& volume);

}  // namespace tonarc
