#pragma once
// The records of the song volume, the small MS-DOS file system in sectors
// 1-125 that holds the songs: its 12-bit FAT (two copies of three sectors
// each) and the entries of its root directory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/endian.h"
#include "volume/disk_layout.h"

namespace tonarc {

constexpr int kFatBytes = 3 * kSectorBytes;

// The FAT: two 12-bit entries in every three bytes, read as one
// little-endian 24-bit number, the even entry in its low 12 bits.
struct Fat12 {
  static constexpr int kEntries = kFatBytes / 3 * 2;  // 1024
  static constexpr uint16_t kEndOfChain = 0xFFF;

  std::array<endian::Le24, kEntries / 2> pairs;

  uint16_t entry(int n) const {
    uint32_t pair = pairs[n / 2].get();
    return static_cast<uint16_t>(n % 2 == 0 ? pair & 0xFFF : pair >> 12);
  }
  void setEntry(int n, uint16_t value) {
    uint32_t pair = pairs[n / 2].get();
    uint32_t v = value & 0xFFFu;
    pairs[n / 2].set(n % 2 == 0 ? (pair & 0xFFF000) | v : (pair & 0x000FFF) | (v << 12));
  }
};
static_assert(sizeof(Fat12) == kFatBytes);

namespace fat {
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kArchive = 0x20;
}  // namespace fat

// A 32-byte entry of a directory.
struct FatDirectoryEntry {
  std::array<char, 11> name;     // 0-10: 8 + 3 characters, blank-padded, no dot
  uint8_t attributes;            // 11: fat::kVolumeLabel, fat::kArchive
  std::array<uint8_t, 10> kept;  // 12-21
  endian::Le16 time;             // 22-23
  endian::Le16 date;             // 24-25
  endian::Le16 firstCluster;     // 26-27
  endian::Le32 size;             // 28-31: bytes

  void setName(std::string_view eleven) {
    name.fill(' ');
    eleven.copy(name.data(), name.size());
  }
};
static_assert(sizeof(FatDirectoryEntry) == 32 && offsetof(FatDirectoryEntry, firstCluster) == 26);
using RootDirectorySector = std::array<FatDirectoryEntry, kSectorBytes / 32>;
static_assert(sizeof(RootDirectorySector) == kSectorBytes);

}  // namespace tonarc
