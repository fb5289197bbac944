#include "wave/tone_block.h"

#include <cstring>
#include <string_view>

namespace tonarc {

std::string formatNoteName(uint8_t note) {
  constexpr std::string_view kLetters = "CcDdEFfGgAaH";
  char letter = kLetters[note % 12];
  std::string text;
  if (letter >= 'a' && letter <= 'z') {
    text += static_cast<char>(letter - 'a' + 'A');
    text += '#';
  } else {
    text += letter;
    text += '-';
  }
  int octave = note / 12 - 1;
  // Octave -1 has no digit of its own; a minus sign in the one cell keeps it
  // apart from octave 1.
  text += octave < 0 ? '-' : static_cast<char>('0' + octave % 10);
  return text;
}

void syncDirectoryEntry(Volume& volume, int slot) {
  std::memcpy(volume.directoryEntry(slot), volume.toneBlock(slot), kDirectoryEntryBytes);
}

void resetToFreeSlot(Volume& volume, int slot) {
  fillFreeSlotTemplate(volume.toneBlock(slot), slot);
  syncDirectoryEntry(volume, slot);
}

}  // namespace tonarc
