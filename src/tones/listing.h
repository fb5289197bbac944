#pragma once
// The used tone slots of a disk as data, for the faces that list them: the
// directory's name and place of each tone, and its sample addresses and loop
// mode from the parameter area.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volume/volume.h"

namespace tonarc {

struct ToneListing {
  int slot = 0;      // 0-31
  std::string name;  // code page 437, up to a NUL, trailing blanks removed
  // 0 = A, 1 = B; nullopt for an entry that names neither bank nor a free slot.
  std::optional<int> bank;
  int firstUnit = 0;
  int units = 0;
  std::optional<int> subtoneOf;  // the main tone's slot, for a subtone
  uint8_t rateCode = 0;          // 0 = 30 kHz, 1 = 15 kHz
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t loop = 0;
  uint8_t loopMode = 0;
};

// Every slot that the tone directory does not mark free, in slot order, as
// last read into the volume's buffers.
std::vector<ToneListing> listTones(const Volume& volume);

// "Forward", "Alternate", "One Shot", "Reverse"; "" for another value.
std::string_view loopModeName(uint8_t mode);

}  // namespace tonarc
