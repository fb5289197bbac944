#include "cli/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "volume/open_volume.h"

namespace tonarc::cli {

namespace {

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace

SafeFile::SafeFile(SafeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      overwrite_(other.overwrite_),
      error_(other.error_) {}

SafeFile::~SafeFile() { discard(); }

void SafeFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    temporary_.clear();
  }
}

std::variant<SafeFile, std::string> SafeFile::create(const std::filesystem::path& target,
                                                     Overwrite overwrite) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(target, ec);
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(std::filesystem::status(target, ec))) {
      return std::string("is a directory");
    }
    if (overwrite == Overwrite::Refuse) return std::string("already exists (--force replaces it)");
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  constexpr int kAttempts = 100;
  for (int k = 0; k < kAttempts; ++k) {
    std::filesystem::path candidate =
        folder / ("." + target.filename().string() + ".part" + std::to_string(k));
    // O_EXCL: a name already taken is never reused, whoever's file it is.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return SafeFile(fd, candidate, target, overwrite);
    if (errno != EEXIST) return "cannot create a file in " + folder.string() + ": " + reason(errno);
  }
  return "cannot create a file in " + folder.string() + ": too many unfinished files there";
}

bool SafeFile::write(std::span<const uint8_t> bytes) {
  if (fd_ < 0 || error_ != 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::string> SafeFile::commit() {
  if (fd_ < 0) return std::string("cannot write: the file is closed");
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ != 0) {
    discard();
    return "cannot write: " + reason(error_);
  }
  // Refuse: a file that appeared at the target since create() is not
  // replaced either. File systems without the flag get a plain rename.
  int renamed = -1;
  if (overwrite_ == Overwrite::Refuse) {
    renamed = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EEXIST) {
      discard();
      return std::string("already exists (--force replaces it)");
    }
  }
  if (renamed != 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    return "cannot save: " + reason(error);
  }
  temporary_.clear();
  return std::nullopt;
}

std::optional<std::string> writeFileSafely(const std::filesystem::path& target,
                                           std::span<const uint8_t> bytes, Overwrite overwrite) {
  auto created = SafeFile::create(target, overwrite);
  if (auto* error = std::get_if<std::string>(&created)) return *error;
  SafeFile& file = std::get<SafeFile>(created);
  file.write(bytes);
  return file.commit();
}

std::optional<std::string> checkReplaceable(const std::filesystem::path& target, bool force) {
  std::error_code ec;
  auto status = std::filesystem::status(target, ec);
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (std::filesystem::is_directory(status)) return std::string("is a directory");
  if (!force) return std::string("already exists (--force replaces it)");
  if (!std::filesystem::is_regular_file(status)) return std::string("not a regular file");
  // A panel or another command that has the image open would go on with a
  // file that is gone.
  auto opened = openBlockSource(target);
  if (auto* error = std::get_if<OpenError>(&opened); error && error->kind == OpenError::Kind::Busy) {
    return error->message;
  }
  return std::nullopt;
}

}  // namespace tonarc::cli
