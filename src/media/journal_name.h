#pragma once
// The name an image's rollback journal takes: the image's own file name, its
// links resolved, with "-journal" after it, in the folder the image really
// lies in. A file name the folder takes can still leave no room for that
// suffix, and an image of such a name could never be changed safely.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tonarc {

constexpr std::string_view kJournalSuffix = "-journal";

// Why an image at this path could have no journal, in words ("the name is
// too long: its journal's name would have 256 bytes, the folder allows
// 255"); nullopt when it can. A file not yet made is taken by its folder,
// resolved, and the name given.
std::optional<std::string> journalNameProblem(const std::filesystem::path& image);

}  // namespace tonarc
