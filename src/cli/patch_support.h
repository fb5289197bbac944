#pragma once
// What the patch commands share: PATCH arguments found, by number or name.

#include <optional>
#include <string>
#include <string_view>

#include "volume/volume.h"

namespace tonarc::cli {

// A patch's name as shown: its 12 characters, bytes outside 0x20-0x7E as
// blanks, trailing blanks dropped.
std::string shownPatchName(const PatchRecord& record);

// The patch (0-15) a PATCH argument names: a number 1-16, or the name of
// exactly one patch (case and trailing blanks ignored). Why not, otherwise.
struct PatchLookup {
  std::optional<int> patch;
  std::string problem;
};
PatchLookup findPatch(const Volume& volume, std::string_view query);

}  // namespace tonarc::cli
