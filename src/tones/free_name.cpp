/*
 * Finds one numbered name free for a whole group of files by probing the directory.
 */
#include "tones/free_name.h"

#include "wave/tone_file.h"

namespace tonarc {

bool nameTaken(const std::filesystem::path& path) {
  std::error_code ignored;
  // symlink_status does not follow the link, so a missing target cannot hide it.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::optional<std::string> freeNumberedName(const std::filesystem::path& directory,
                                            std::string_view base,
                                            std::initializer_list<std::string_view> extensions) {
  for (int number = 2; number <= kLastNumberedName; ++number) {
    std::string name = numberedName(base, number);
    bool taken = false;
    for (std::string_view extension : extensions) {
      // With BASE-2.wav present, || skips the lookup of BASE-2.ton and the search moves on to
      // BASE-3.
      taken = taken || nameTaken(directory / (name + std::string(extension)));
    }
    if (!taken) return name;
  }
  return std::nullopt;
}

std::string noFreeNameReason() {
  return "every numbered name up to -" + std::to_string(kLastNumberedName) + " is taken";
}

}  // namespace tonarc
