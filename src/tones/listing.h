#pragma once
// What a volume's tone catalogue holds, as data: the used slots with their
// places and sample addresses, the free units of each bank, and finding a
// tone by its slot number or its name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "volume/tone_record.h"
#include "volume/volume.h"

namespace tonarc {

// A slot number 0-31.
constexpr bool isToneSlot(int slot) { return slot >= 0 && slot < kToneSlots; }
// The record of a slot (0-31) in the volume's tone area.
inline const ToneRecord& toneIn(const Volume& volume, int slot) { return volume.tone(slot); }
inline ToneRecord& toneIn(Volume& volume, int slot) { return volume.tone(slot); }
// A slot of a valid number that holds no tone: marked free, or all zero as
// the instrument leaves it.
inline bool isFreeSlot(const Volume& volume, int slot) {
  return isToneSlot(slot) && isFreeSlot(toneIn(volume, slot));
}
// A slot of a valid number with a tone of bank A or B: one whose samples lie
// on this disk.
inline bool holdsTone(const Volume& volume, int slot) {
  return isToneSlot(slot) && !isFreeSlot(volume, slot) && toneIn(volume, slot).entry.bank < 2;
}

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
  // Empty for a tone the catalogue makes sense of; else why not, in words.
  // Such a tone is shown, and the operations leave its units alone.
  std::string damage;
};

struct ToneListing {
  std::vector<ToneEntry> tones;  // every slot that is not free, in slot order
  MemoryCount memory;            // units used and free in each bank
};

// From the volume's catalogue buffers, as last read or written.
ToneListing listTones(const Volume& volume);

// Why a used slot's record makes no sense ("its bank byte is 7", "its units
// 16-20 run past the bank", ...), or empty.
std::string damageOf(const Volume& volume, const ToneRecord& record);

// The lowest free slot, if any.
std::optional<int> firstFreeSlot(const Volume& volume);

struct ToneLookup {
  enum class Problem : uint8_t { None, NotFound, NotUnique };
  Problem problem = Problem::None;
  int slot = -1;           // 0-31, when found
  std::vector<int> slots;  // NotUnique: every slot of that name
  std::string query;

  bool found() const { return problem == Problem::None; }
  // "no tone is named "FLUTE"", "the name "FLUTE" is taken by slots 3, 7: give the slot number".
  std::string describe() const;
};

// `query` in UTF-8: a slot number 1-32 finds that slot, free or not; any
// other text is a name, which finds the one used slot of that name. Names
// compare case by case, trailing blanks of either ignored.
ToneLookup findTone(const Volume& volume, std::string_view query);

// True when the query holds a shell wildcard (*, ? or [), as a batch user
// quotes one to name several tones at once ('BASS*').
bool isTonePattern(std::string_view query);
// The used slots whose names match the shell pattern, in slot order; case
// is ignored, as names on a disk are matched by mcopy, and trailing blanks
// are not part of a name.
std::vector<int> findTonesMatching(const Volume& volume, std::string_view pattern);

}  // namespace tonarc
