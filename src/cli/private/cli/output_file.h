#pragma once
// The files a batch command makes: never one that exists unless --force is
// given, never one that another program holds open, and always whole or not
// at all (through SafeFile).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "media/file_ops.h"
#include "media/staging_folder.h"

namespace tonarc::cli {

enum class Overwrite : uint8_t { Refuse, Replace };

// Why target may not be made: it is a directory, it exists and may not be
// replaced ("already exists (--force replaces it)"), it is no regular file,
// or another program holds it open (the lock every opener of an image
// takes). nullopt when it may.
std::optional<std::string> checkReplaceable(const std::filesystem::path& target,
                                            Overwrite overwrite);

// A name or extension in lower case, to compare as a case-blind file system
// (the stick's FAT) does: two names that differ only in case are one file.
std::string lowered(std::string text);

// checkReplaceable, then the whole of bytes as the file at target.
std::optional<std::string> writeOutputFile(const std::filesystem::path& target,
                                           std::span<const uint8_t> bytes, Overwrite overwrite);

}  // namespace tonarc::cli
