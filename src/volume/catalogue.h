#pragma once
// What the catalogue sectors of a disk say, decoded without any screen: the
// header's model and disk kind, the units the tones take, the memo.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "volume/catalogue_records.h"
#include "volume/disk_layout.h"
#include "volume/tone_record.h"

namespace tonarc {

struct DiskIdentity {
  ModelKind model = ModelKind::OtherModel;
  std::array<char, 6> modelName{};  // header bytes 4-8 and a NUL
  DiskType diskType = DiskType::OtherType;
};

// Decodes logical sector 0.
DiskIdentity decodeHeader(const DiskHeader& header);
inline DiskIdentity decodeHeader(std::span<const uint8_t, kSectorBytes> header) {
  return decodeHeader(endian::recordAt<DiskHeader>(header));
}
// What a header calls its disk, for a warning that names it: the disk name
// line ("S-760 Sound Disk Ver. 2.24"), else the model name, with runs of
// blanks made one; empty when neither holds printable text only.
std::string headerDiskName(const DiskHeader& header);
inline std::string headerDiskName(std::span<const uint8_t, kSectorBytes> header) {
  return headerDiskName(endian::recordAt<DiskHeader>(header));
}
// The 16-bit word at header offset 4; 0 makes identification read again.
inline uint16_t headerModelWord(std::span<const uint8_t, kSectorBytes> header) {
  return endian::recordAt<DiskHeader>(header).modelWord();
}

struct MemoryCount {
  uint8_t usedA = 0;  // units bank A's main tones take: also its first free unit
  uint8_t usedB = 0;
  uint8_t freeA = kUnitsPerBank;
  uint8_t freeB = kUnitsPerBank;
};

// Counts the units the main tones of a tone directory take. A bank whose
// tones claim more than it has counts as full, so no command writes past it;
// a tone that stands above a gap counts up to its end, so none writes over it.
MemoryCount countUnits(const ToneDirectory& directory);
inline MemoryCount countUnits(std::span<const uint8_t, kSectorBytes> directory) {
  return countUnits(endian::recordAt<ToneDirectory>(directory));
}

using MemoLines = std::array<std::array<char, kMemoLineLength>, kMemoLines>;

// The five memo lines of a MemoSector, every NUL shown as a space.
MemoLines unpackMemo(const MemoSector& sector);
inline MemoLines unpackMemo(std::span<const uint8_t, kSectorBytes> sector) {
  return unpackMemo(endian::recordAt<MemoSector>(sector));
}
// Writes the lines into bytes 51-110 of a MemoSector; the rest stays.
void packMemo(const MemoLines& lines, MemoSector& sector);
inline void packMemo(const MemoLines& lines, std::span<uint8_t, kSectorBytes> sector) {
  packMemo(lines, endian::recordAt<MemoSector>(sector));
}

}  // namespace tonarc
