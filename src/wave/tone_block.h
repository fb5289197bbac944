#pragma once
// What the program does with a tone's parameter record beyond its layout:
// the note names it shows, and keeping the directory entry in step.

#include <cstdint>
#include <string>

#include "volume/volume.h"
#include "volume/tone_record.h"

namespace tonarc {

// "C-5" for 72, "C#4" for 61, "H-4" for 71: two characters and the last digit
// of the octave.
std::string formatNoteName(uint8_t note);

// Copies bytes 0-15 of the slot's block into its directory entry.
void syncDirectoryEntry(Volume& volume, int slot);
// Overwrites the slot's block with the free-slot template and syncs it.
void resetToFreeSlot(Volume& volume, int slot);

}  // namespace tonarc
