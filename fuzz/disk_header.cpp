// The catalogue sectors that identification reads from any disk or image:
// the header (sector 0), the tone directory and the memo sector, one after
// the other in the input; what is missing reads as zeros.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "volume/catalogue.h"

namespace {

using tonarc::kSectorBytes;
using Sector = std::array<uint8_t, kSectorBytes>;

Sector sectorOf(const uint8_t* data, size_t size, size_t index) {
  Sector s{};
  const size_t from = index * kSectorBytes;
  if (from < size) std::memcpy(s.data(), data + from, std::min<size_t>(size - from, kSectorBytes));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  const Sector header = sectorOf(data, size, 0);
  const Sector directory = sectorOf(data, size, 1);
  Sector memo = sectorOf(data, size, 2);

  const DiskIdentity id = decodeHeader(header);
  if (id.modelName[5] != 0) std::abort();
  (void)headerModelWord(header);
  (void)diskTypeText(id.diskType);

  // No bank may offer more units than it has, whatever the directory claims.
  const MemoryCount count = countUnits(directory);
  if (count.usedA + count.freeA != kUnitsPerBank || count.usedB + count.freeB != kUnitsPerBank) {
    std::abort();
  }

  // The memo editor writes back what it showed: only NULs may change.
  const MemoLines lines = unpackMemo(memo);
  const Sector before = memo;
  packMemo(lines, memo);
  for (size_t i = 0; i < memo.size(); ++i) {
    if (memo[i] != before[i] && !(before[i] == 0 && memo[i] == ' ')) std::abort();
  }
  return 0;
}
