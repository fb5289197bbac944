#include "media/journal_name.h"

#include <unistd.h>

#include <system_error>

namespace tonarc {

namespace {

namespace fs = std::filesystem;

constexpr long kUsualNameLimit = 255;

// Where the image really is: every link resolved for a file that exists,
// the folder resolved for one not yet made. As given where neither resolves
// (a folder that is not there): the write will say why.
fs::path resolvedImagePath(const fs::path& image) {
  std::error_code ec;
  fs::path resolved = fs::canonical(image, ec);
  if (!ec) return resolved;
  const fs::path folder = image.has_parent_path() ? image.parent_path() : fs::path(".");
  fs::path realFolder = fs::canonical(folder, ec);
  return (ec ? folder : realFolder) / image.filename();
}

// The longest file name the folder takes, in bytes.
size_t nameLimit(const fs::path& folder) {
  const long limit = ::pathconf((folder.empty() ? fs::path(".") : folder).c_str(), _PC_NAME_MAX);
  return static_cast<size_t>(limit > 0 ? limit : kUsualNameLimit);
}

}  // namespace

std::optional<std::string> journalNameProblem(const fs::path& image) {
  const fs::path resolved = resolvedImagePath(image);
  const std::string name = resolved.filename().string();
  if (name.empty()) return std::nullopt;  // a folder's path: refused as that elsewhere
  const size_t journal = name.size() + kJournalSuffix.size();
  const size_t limit = nameLimit(resolved.parent_path());
  if (journal <= limit) return std::nullopt;
  return "the name is too long: its journal's name would have " + std::to_string(journal) +
         " bytes, the folder allows " + std::to_string(limit);
}

}  // namespace tonarc
