#include "cli/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/safe_file.h"
#include "volume/open_volume.h"

namespace tonarc::cli {

std::optional<std::string> checkReplaceable(const std::filesystem::path& target,
                                            Overwrite overwrite) {
  std::error_code ec;
  auto status = std::filesystem::status(target, ec);
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (std::filesystem::is_directory(status)) return std::string("is a directory");
  if (overwrite == Overwrite::Refuse) return std::string("already exists (--force replaces it)");
  if (!std::filesystem::is_regular_file(status)) return std::string("not a regular file");
  // A panel or another command that has the image open would go on with a
  // file that is gone.
  auto opened = openBlockSource(target, systemFileOps(), Access::Read);
  if (auto* error = std::get_if<OpenError>(&opened); error && error->kind == OpenError::Kind::Busy) {
    return error->message;
  }
  return std::nullopt;
}

std::optional<std::string> writeOutputFile(const std::filesystem::path& target,
                                           std::span<const uint8_t> bytes, Overwrite overwrite) {
  if (auto problem = checkReplaceable(target, overwrite)) return problem;
  auto created = SafeFile::create(target);
  if (auto* error = std::get_if<std::string>(&created)) return "cannot create: " + *error;
  SafeFile& file = std::get<SafeFile>(created);
  if (!file.write(bytes)) return "cannot write: " + file.error();
  if (auto error = file.commit()) return "cannot write: " + *error;
  return std::nullopt;
}

std::variant<StagingFolder, std::string> StagingFolder::create(
    const std::filesystem::path& folder) {
  std::string pattern = (folder / ".tonarc-staging-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::string(std::strerror(errno));
  return StagingFolder(pattern);
}

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::pair<std::filesystem::path, std::string>> StagingFolder::publish(
    const std::vector<std::string>& names, const std::vector<std::filesystem::path>& targets) {
  namespace fs = std::filesystem;
  for (size_t k = 0; k < names.size() && k < targets.size(); ++k) {
    const fs::path staged = path_ / names[k];
    fs::path target = targets[k];
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) target = fs::weakly_canonical(target, ec);
    if (::rename(staged.c_str(), target.c_str()) == 0) continue;
    if (errno != EXDEV) return std::pair(targets[k], std::string(std::strerror(errno)));
    // A link to another file system: the bytes go there through a file of their own.
    std::ifstream in(staged, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    if (!in.eof() && in.fail()) return std::pair(targets[k], std::string("cannot read it back"));
    if (auto error = saveFile(target, bytes)) return std::pair(targets[k], *error);
  }
  // The new names on storage, as SafeFile leaves its own.
  for (const fs::path& target : targets) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
    break;  // the files of one command share their folder
  }
  return std::nullopt;
}

}  // namespace tonarc::cli
