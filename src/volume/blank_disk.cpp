#include "volume/blank_disk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "volume/tone_record.h"

namespace tonarc {

namespace {

void put(std::span<uint8_t, kSectorBytes> out, int offset, std::string_view text) {
  std::memcpy(out.data() + offset, text.data(), text.size());
}

void fillHeader(std::span<uint8_t, kSectorBytes> out) {
  put(out, 4, "W-30    ");
  const uint8_t fixed[4] = {0x06, 0x00, 0x00, 0x01};
  std::memcpy(out.data() + 12, fixed, sizeof fixed);
  // Four text lines, each ended by 0xFE: the model's line holds its name
  // before offset 16, the disk name fills the second, the last two are blank.
  std::fill(out.begin() + 16, out.begin() + 31, ' ');
  for (int line = 1; line < 4; ++line) std::fill_n(out.begin() + 32 * line, 31, ' ');
  for (int line = 0; line < 4; ++line) out[32 * line + 31] = 0xFE;
  put(out, 32, "W-30 Sound & Song Data Disk    ");
}

// The 12-bit FAT of the song volume: the song list file in clusters 2-3, the
// song clusters 4-48 free, and everything from sector 108 on (the catalogue
// and the samples, clusters 49-714) taken.
std::array<uint8_t, kFatBytes> blankFat() {
  std::array<uint8_t, kFatBytes> fat{};
  auto set = [&fat](int entry, uint16_t value) {
    int at = entry * 3 / 2;
    if (entry % 2 == 0) {
      fat[at] = static_cast<uint8_t>(value);
      fat[at + 1] = static_cast<uint8_t>((fat[at + 1] & 0xF0) | (value >> 8));
    } else {
      fat[at] = static_cast<uint8_t>((fat[at] & 0x0F) | ((value & 0x0F) << 4));
      fat[at + 1] = static_cast<uint8_t>(value >> 4);
    }
  };
  set(0, 0xFF9);  // media byte 0xF9
  set(1, 0xFFF);
  set(2, 3);
  set(3, 0xFFF);
  for (int entry = 49; entry <= 714; ++entry) set(entry, 0xFFF);
  return fat;
}

void fillRootDirectory(std::span<uint8_t, kSectorBytes> out) {
  put(out, 0, "TONARC V3.5");
  out[11] = 0x08;  // volume label
  put(out, 32, "SONG    DIR");
  out[32 + 11] = 0x20;
  out[32 + 26] = 2;  // start cluster, little-endian
  constexpr uint32_t kSongListBytes = 2048;
  for (int i = 0; i < 4; ++i) out[32 + 28 + i] = static_cast<uint8_t>(kSongListBytes >> (8 * i));
}

}  // namespace

const MemoLines& blankDiskMemo() {
  static const MemoLines memo = [] {
    constexpr std::string_view kLines[kMemoLines] = {
        " Formatted  ", "    with    ", "TONARC  V3.5", "=====by=====", " T. Marovek ",
    };
    MemoLines lines{};
    for (int k = 0; k < kMemoLines; ++k)
      std::copy_n(kLines[k].begin(), kMemoLineLength, lines[k].begin());
    return lines;
  }();
  return memo;
}

void fillBlankDiskSector(int logical, std::span<uint8_t, kSectorBytes> out) {
  std::fill(out.begin(), out.end(), 0);
  if (logical == sectors::kHeader) {
    fillHeader(out);
  } else if (logical >= sectors::kFat1 && logical < sectors::kRootDirectory) {
    static const std::array<uint8_t, kFatBytes> fat = blankFat();
    int part = (logical - sectors::kFat1) % 3;
    std::copy_n(fat.begin() + part * kSectorBytes, kSectorBytes, out.begin());
  } else if (logical == sectors::kRootDirectory) {
    fillRootDirectory(out);
  } else if (logical == sectors::kMemo) {
    packMemo(blankDiskMemo(), out);
  } else if (logical >= sectors::kToneParameterArea && logical < sectors::kToneDirectory) {
    constexpr int kBlocksPerSector = kSectorBytes / kToneBlockBytes;
    int first = (logical - sectors::kToneParameterArea) * kBlocksPerSector;
    for (int k = 0; k < kBlocksPerSector; ++k) {
      fillFreeSlotTemplate(out.data() + k * kToneBlockBytes, first + k);
    }
  } else if (logical == sectors::kToneDirectory) {
    std::array<uint8_t, kToneBlockBytes> block{};
    for (int slot = 0; slot < kToneSlots; ++slot) {
      fillFreeSlotTemplate(block.data(), slot);
      std::copy_n(block.begin(), kDirectoryEntryBytes, out.begin() + slot * kDirectoryEntryBytes);
    }
  }
}

}  // namespace tonarc
