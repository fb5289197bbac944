#pragma once
// The catalogue sectors of an empty W-30 Sound & Song disk, as the F command
// writes them: the header, the song volume (two FATs and the root directory),
// zeros up to the memo, the memo and 32 free tone slots. The sample banks from
// sector 144 on are no part of it; formatting leaves them as they were.

#include <cstdint>
#include <span>

#include "volume/catalogue.h"
#include "volume/disk_layout.h"
#include "volume/fat_records.h"

namespace tonarc {

constexpr int kBlankDiskSectors = sectors::kBankA;  // 0-143

// " Formatted  ", "    with    ", "TONARC  V3.5", "=====by=====", " T. Marovek ".
const MemoLines& blankDiskMemo();

// Logical sector `logical` (0-143) of a blank disk.
void fillBlankDiskSector(int logical, std::span<uint8_t, kSectorBytes> out);

}  // namespace tonarc
