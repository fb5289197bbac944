#pragma once
// What a formatted disk holds, checked the same way for the F command and
// for the batch commands that format.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "volume/blank_disk.h"

namespace tonarc::testing {

// Logical sector `logical` (0-143) of a blank disk.
inline std::array<uint8_t, kSectorBytes> blankSector(int logical) {
  std::array<uint8_t, kSectorBytes> s{};
  fillBlankDiskSector(logical, s);
  return s;
}

// Sectors 0-143 exactly the blank catalogue, sectors 144-1439 exactly as
// they were before.
inline void expectBlankCatalogue(const std::vector<uint8_t>& disk,
                                 const std::vector<uint8_t>& before, const char* what) {
  ASSERT_GE(disk.size(), static_cast<size_t>(kDiskBytes)) << what;
  for (int s = 0; s < kBlankDiskSectors; ++s) {
    auto want = blankSector(s);
    ASSERT_EQ(std::memcmp(disk.data() + 512 * s, want.data(), 512), 0) << what << " sector " << s;
  }
  // Sectors 144-1439, bytes 73,728-737,279.
  ASSERT_GE(before.size(), static_cast<size_t>(kDiskBytes)) << what;
  ASSERT_TRUE(std::equal(disk.begin() + 73728, disk.begin() + kDiskBytes, before.begin() + 73728))
      << what;
}

}  // namespace tonarc::testing
