#include "support/catalogue_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "volume/disk_layout.h"
#include "volume/tone_record.h"

namespace tonarc::testing {

std::string catalogueProblems(std::span<const uint8_t> disk) {
  if (disk.size() < kDiskBytes) return "the disk is " + std::to_string(disk.size()) + " bytes";
  return catalogueProblems(
      disk.subspan(size_t{sectors::kToneDirectory} * kSectorBytes, kSectorBytes),
      disk.subspan(size_t{sectors::kToneParameterArea} * kSectorBytes, kToneAreaBytes));
}

std::string catalogueProblems(std::span<const uint8_t> directory,
                              std::span<const uint8_t> toneArea) {
  std::string problems;
  auto problem = [&](int slot, const std::string& what) {
    problems += "slot " + std::to_string(slot + 1) + ": " + what + "; ";
  };
  auto block = [&](int slot) { return toneArea.data() + slot * kToneBlockBytes; };

  struct Area {
    int first, units, slot;
  };
  std::vector<Area> areas[2];
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* b = block(slot);
    if (std::memcmp(directory.data() + slot * kDirectoryEntryBytes, b, kDirectoryEntryBytes) != 0) {
      problem(slot, "the directory entry differs from the tone block");
    }
    const int bank = b[tone::kBank];
    if (bank == tone::kFreeBank) continue;
    if (bank > tone::kFreeBank) {
      problem(slot, "bank byte " + std::to_string(bank));
      continue;
    }
    const int first = b[tone::kFirstUnit], units = b[tone::kUnitCount];
    if (b[tone::kSubtone] > 1) problem(slot, "subtone byte " + std::to_string(b[tone::kSubtone]));
    if (b[tone::kSubtone] != 0) continue;
    if (first + units > kUnitsPerBank) {
      problem(slot, "units " + std::to_string(first) + "+" + std::to_string(units) +
                        " run past the bank");
    } else if (units > 0) {
      areas[bank].push_back({first, units, slot});
    }
  }
  for (int bank = 0; bank < 2; ++bank) {
    std::sort(areas[bank].begin(), areas[bank].end(),
              [](const Area& a, const Area& b) { return a.first < b.first; });
    int next = 0;
    for (const Area& a : areas[bank]) {
      if (a.first != next) {
        problem(a.slot, std::string("bank ") + "AB"[bank] +
                            " not packed: the area begins at unit " + std::to_string(a.first) +
                            ", not at " + std::to_string(next));
      }
      next = std::max(next, a.first + a.units);
    }
  }
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* b = block(slot);
    if (b[tone::kBank] >= tone::kFreeBank || b[tone::kSubtone] != 1) continue;
    const int main = b[tone::kMainTone];
    const uint8_t* m = main < kToneSlots ? block(main) : nullptr;
    if (m == nullptr || main == slot || m[tone::kSubtone] != 0 ||
        m[tone::kBank] != b[tone::kBank]) {
      problem(slot, "a subtone of slot " + std::to_string(main + 1) + ", no main tone of its bank");
    } else if (m[tone::kFirstUnit] != b[tone::kFirstUnit] ||
               m[tone::kUnitCount] != b[tone::kUnitCount]) {
      problem(slot, "a subtone outside the units of its main tone");
    }
  }
  return problems;
}

std::string bufferDifference(const Volume& volume, std::span<const uint8_t> disk) {
  std::string differs;
  if (std::memcmp(volume.directoryBuffer.data(),
                  disk.data() + size_t{sectors::kToneDirectory} * kSectorBytes,
                  kSectorBytes) != 0) {
    differs += "directory ";
  }
  if (std::memcmp(volume.toneAreaBuffer.data(),
                  disk.data() + size_t{sectors::kToneParameterArea} * kSectorBytes,
                  kToneAreaBytes) != 0) {
    differs += "tone area ";
  }
  return differs;
}

}  // namespace tonarc::testing
