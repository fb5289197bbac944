#include "media/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

namespace tonarc {

namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return std::strerror(error); }

// ".NAME.XXXXXX": the leading dot keeps it out of the file chooser and of
// findFiles. A name near the system's limit is cut so the suffix still fits.
std::string temporaryName(const fs::path& target, std::minstd_rand& random) {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr size_t kLongestKept = 200;
  std::string name = ".";
  name.append(target.filename().string(), 0, kLongestKept);
  name += '.';
  for (int i = 0; i < 6; ++i) name += kLetters[random() % kLetters.size()];
  return name;
}

}  // namespace

SafeFile::SafeFile(SafeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      writebackFrom_(other.writebackFrom_),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      ops_(other.ops_),
      error_(std::move(other.error_)) {}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::exchange(other.fd_, -1);
    written_ = other.written_;
    writebackFrom_ = other.writebackFrom_;
    temporary_ = std::exchange(other.temporary_, {});
    target_ = std::move(other.target_);
    ops_ = other.ops_;
    error_ = std::move(other.error_);
  }
  return *this;
}

SafeFile::~SafeFile() { abandon(); }

std::variant<SafeFile, std::string> SafeFile::create(const fs::path& requested, FileOps& ops) {
  fs::path target = requested;
  std::error_code ec;
  if (fs::is_symlink(requested, ec)) {
    fs::path resolved = fs::weakly_canonical(requested, ec);
    if (!ec) target = std::move(resolved);
  }
  if (target.filename().empty()) return reason(EISDIR);

  constexpr int kAttempts = 100;
  std::minstd_rand random(std::random_device{}());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    fs::path candidate = target.parent_path() / temporaryName(target, random);
    // O_EXCL: a name that is taken is never reused, whoever holds it. 0666
    // and the umask, as for any new file.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return reason(errno);
    }
    // A file that is replaced keeps its permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      (void)::fchmod(fd, old.st_mode & 07777);
    }
    return SafeFile(fd, std::move(candidate), std::move(target), ops);
  }
  return std::string("no free name for a temporary file");
}

bool SafeFile::write(std::span<const uint8_t> bytes) {
  if (fd_ < 0 || failed()) return false;
  if (int error = ops_->writeFully(fd_, bytes, written_); error != 0) {
    error_ = reason(error);
    return false;
  }
  written_ += bytes.size();
  return true;
}

void SafeFile::startWriteback() {
  if (fd_ < 0 || failed() || written_ == writebackFrom_) return;
  (void)::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                          static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = written_;
}

std::optional<std::string> SafeFile::commit(FolderSync folder) {
  if (fd_ < 0) return std::string("the file is already closed");
  if (!failed() && folder != FolderSync::Staged && ops_->fdatasync(fd_) != 0) {
    error_ = reason(errno);
  }
  // On Linux the descriptor is gone after close() whatever it returns.
  if (::close(std::exchange(fd_, -1)) != 0 && !failed()) error_ = reason(errno);
  if (!failed() && ops_->rename(temporary_, target_) != 0) error_ = reason(errno);
  if (failed()) {
    abandon();
    return error_;
  }
  temporary_.clear();
  // Once renamed, the file has its name whatever this says: a directory that
  // cannot be flushed (some file systems answer EINVAL) leaves nothing to
  // undo, so its failure is not reported.
  if (folder == FolderSync::Now) ops_->syncDirectory(target_.parent_path());
  return std::nullopt;
}

void SafeFile::abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) ops_->unlink(std::exchange(temporary_, {}));
}

std::optional<std::string> saveFile(const fs::path& target, std::span<const uint8_t> bytes,
                                    FileOps& ops, FolderSync folder) {
  auto created = SafeFile::create(target, ops);
  if (auto* why = std::get_if<std::string>(&created)) return *why;
  SafeFile& file = std::get<SafeFile>(created);
  file.write(bytes);
  return file.commit(folder);
}

}  // namespace tonarc
