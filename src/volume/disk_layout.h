#pragma once
// The shape of a W-30 disk: geometry, the sector map, the header tables.

#include <cstdint>
#include <string_view>

#include "media/block_source.h"
#include "media/diskette_blocks.h"

namespace tonarc {

constexpr int kCylinders = geometry::kCylinders;
constexpr int kHeads = geometry::kHeads;
constexpr int kSectorsPerTrack = geometry::kSectorsPerTrack;
constexpr int kDiskSectors = geometry::kSectors;  // 1440
constexpr uint32_t kDiskBytes = geometry::kBytes;  // 737,280

namespace sectors {
constexpr int kHeader = 0;
constexpr int kFat1 = 1;
constexpr int kFat2 = 4;
constexpr int kRootDirectory = 7;
constexpr int kSongList = 14;
constexpr int kPatchArea = 126;         // 8 sectors
constexpr int kMemo = 134;
constexpr int kToneParameterArea = 135; // 8 sectors
constexpr int kToneDirectory = 143;
constexpr int kBankA = 144;
constexpr int kBankB = 792;
}  // namespace sectors

constexpr int kToneSlots = 32;
constexpr int kToneBlockBytes = 128;
constexpr int kToneAreaBytes = kToneSlots * kToneBlockBytes;  // 4096
constexpr int kDirectoryEntryBytes = 16;
constexpr int kPatchCount = 16;
constexpr int kPatchBytes = 256;
constexpr int kUnitsPerBank = 18;
constexpr int kSectorsPerUnit = 36;
constexpr int kSamplesPerUnit = 12288;
constexpr int kSectorsPerBlock = 9;
constexpr int kBlockBytes = kSectorsPerBlock * kSectorBytes;  // 4608
constexpr int kSamplesPerBlock = 3072;

enum class SourceKind : uint8_t { Image = 0, Floppy = 1, NoSource = 2 };
enum class ModelKind : uint8_t { W30 = 0, S550 = 1, S330 = 2, S50 = 3, S10 = 4, OtherModel = 5 };
enum class DiskType : uint8_t { SoundAndSong = 0, SongOnly = 1, SystemDisk = 2, OtherType = 3 };

// From the first 4 bytes of the header's model name.
ModelKind modelFromName(std::string_view first4);
// From the 4 bytes of the disk name at offset 37 (W-30) or 38 (others).
DiskType diskTypeFromBytes(std::string_view four);
// "Sound&Song disk", "Song disk", "System disk", "Unknown".
std::string_view diskTypeText(DiskType type);

// Logical sector (0-1439) to cylinder, head and 1-based sector.
Chs chsOfSector(int logicalSector);

}  // namespace tonarc
