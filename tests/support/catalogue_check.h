#pragma once
// Whether the tone catalogue of a disk reads back as one the program can
// work on: the check every fault-injection test ends with.

#include <cstdint>
#include <span>
#include <string>

#include "volume/volume.h"

namespace tonarc::testing {

// What is wrong with the catalogue of a disk image (1440 sectors), "" when
// nothing is: every directory entry repeats its tone block's first 16 bytes;
// every bank byte names A, B or a free slot; every main tone lies inside its
// bank, and the main tones of each bank are packed from unit 0 without gap
// or overlap; every subtone names a main tone of its bank and lies in that
// tone's units.
std::string catalogueProblems(std::span<const uint8_t> disk);

// The same for a volume's buffers: the directory sector and the tone area.
std::string catalogueProblems(std::span<const uint8_t> directory,
                              std::span<const uint8_t> toneArea);

// "" when the volume's directory and tone area buffers hold what the disk
// image holds, else which of them differs.
std::string bufferDifference(const Volume& volume, std::span<const uint8_t> disk);

}  // namespace tonarc::testing
