#include "cli/output_file.h"

#include <cctype>
#include <system_error>

#include "media/safe_file.h"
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

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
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

}  // namespace tonarc::cli
