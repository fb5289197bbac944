// HFE images from outside. With the first byte even, the input is a whole
// file: its header and track table are checked and a file that decodes is
// encoded again from its sectors, which must decode to the same sectors.
// With it odd, the input is the stored bytes of one cylinder (a whole file
// of 80 of them would not fit the fuzzer's inputs): both sides are decoded
// as revision 1 and 3, and a side re-encoded with its sectors must give back
// every good sector it held.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "media/hfe.h"
#include "media/hfe_file.h"

namespace {

using namespace tonarc;

void wholeFile(std::span<const uint8_t> file) {
  (void)looksLikeHfe(file);
  auto decoded = rawFromHfe(file);
  auto* raw = std::get_if<RawFromHfe>(&decoded);
  if (raw == nullptr) return;
  if (raw->image.size() != geometry::kBytes) std::abort();
  auto encoded = hfeFromRaw(raw->image);
  auto* bytes = std::get_if<std::vector<uint8_t>>(&encoded);
  if (bytes == nullptr) std::abort();  // every raw image can be written
  auto again = rawFromHfe(*bytes);
  auto* back = std::get_if<RawFromHfe>(&again);
  if (back == nullptr || back->image != raw->image || !back->badSectors.empty()) std::abort();
}

void oneCylinder(std::span<const uint8_t> stored, int cylinder) {
  // As a file's track table would describe the bytes given: both sides
  // interleaved by 256, as long as they fit.
  hfe::CylinderExtent extent;
  uint32_t sideBytes = static_cast<uint32_t>(stored.size() / 512 * 256);
  if (stored.size() % 512 > 256) sideBytes += static_cast<uint32_t>(stored.size() % 512 - 256);
  if (sideBytes == 0) return;
  extent.length = 2 * sideBytes;
  extent.storedBytes = hfe::sideByteOffset(1, sideBytes - 1) + 1;
  for (hfe::Revision revision : {hfe::Revision::V1, hfe::Revision::V3}) {
    for (int head = 0; head < 2; ++head) {
      hfe::SideSectors side = hfe::decodeSide(revision, stored, extent, cylinder, head);
      if (revision != hfe::Revision::V1) continue;
      std::vector<uint8_t> copy(stored.begin(), stored.end());
      if (hfe::encodeSide(revision, copy, extent, cylinder, head, side)) continue;  // no room
      hfe::SideSectors back = hfe::decodeSide(revision, copy, extent, cylinder, head);
      for (int s = 0; s < geometry::kSectorsPerTrack; ++s) {
        if (side.state[s] != hfe::SectorState::Good) continue;
        if (back.state[s] != hfe::SectorState::Good || back.data[s] != side.data[s]) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::span<const uint8_t> rest(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    wholeFile(rest);
  } else {
    oneCylinder(rest, data[0] / 2 % geometry::kCylinders);
  }
  return 0;
}
