#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "media/files.h"
#include "media/journal.h"

namespace tonarc {


ImageFile::ImageFile(ImageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      journal_(std::move(other.journal_)),
      readOnly_(other.readOnly_),
      ops_(other.ops_),
      pending_(std::move(other.pending_)),
      dirty_(std::exchange(other.dirty_, {})) {
  other.path_.clear();
}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    journal_ = std::move(other.journal_);
    readOnly_ = other.readOnly_;
    ops_ = other.ops_;
    pending_ = std::move(other.pending_);
    dirty_ = std::exchange(other.dirty_, {});
    other.path_.clear();
  }
  return *this;
}

ImageFile::~ImageFile() { close(); }

std::variant<ImageFile, std::string> ImageFile::open(const std::filesystem::path& path,
                                                     FileOps& ops, Access access,
                                                     LockWait wait) {
  auto opened = openLockedImage(path, ops, access, wait);
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  const LockedImage& image = std::get<LockedImage>(opened);
  // A reader takes a few catalogue sectors, or runs of sectors it asks for
  // whole: the kernel's readahead would read six times what is asked.
  if (access == Access::Read) ::posix_fadvise(image.fd, 0, 0, POSIX_FADV_RANDOM);
  return ImageFile(image.fd, path, image.journal, image.readOnlyError != 0, ops);
}

void ImageFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);  // releases the lock
    fd_ = -1;
  }
  path_.clear();
  journal_.clear();
  readOnly_ = false;
  pending_ = {};
  dirty_.reset();
}

uint64_t ImageFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

namespace {

bool validRun(int firstSector, int count, size_t bytes) {
  return firstSector >= 0 && count >= 1 && count <= geometry::kSectors &&
         firstSector <= geometry::kSectors - count &&
         bytes >= static_cast<size_t>(count) * kSectorBytes;
}

}  // namespace

BlockStatus ImageFile::read(int firstSector, int count, std::span<uint8_t> out) {
  if (!validRun(firstSector, count, out.size())) {
    return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
  }
  errno = 0;
  if (!readAt(uint64_t{kSectorBytes} * static_cast<uint64_t>(firstSector),
              out.first(static_cast<size_t>(count) * kSectorBytes))) {
    return BlockStatus::failed(diskstatus::kBadCrc, firstSector, fd_ < 0 ? EBADF : errno);
  }
  if (dirty_.any()) {
    for (int k = 0; k < count; ++k) {
      const auto sector = static_cast<size_t>(firstSector + k);
      if (!dirty_[sector]) continue;
      std::memcpy(out.data() + static_cast<size_t>(k) * kSectorBytes,
                  pending_.data() + sector * kSectorBytes, kSectorBytes);
    }
  }
  return BlockStatus::done();
}

BlockStatus ImageFile::write(int firstSector, int count, std::span<const uint8_t> in) {
  if (!validRun(firstSector, count, in.size())) {
    return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
  }
  if (fd_ < 0) return BlockStatus::failed(diskstatus::kWriteProtected, firstSector, EBADF);
  if (readOnly_) return BlockStatus::failed(diskstatus::kWriteProtected, firstSector, EROFS);
  if (pending_.empty()) pending_.resize(size_t{geometry::kSectors} * kSectorBytes);
  const auto first = static_cast<size_t>(firstSector);
  std::memcpy(pending_.data() + first * kSectorBytes, in.data(),
              static_cast<size_t>(count) * kSectorBytes);
  for (int k = 0; k < count; ++k) dirty_.set(first + static_cast<size_t>(k));
  return BlockStatus::done();
}

BlockStatus ImageFile::flush() {
  if (fd_ < 0) return BlockStatus::failed(diskstatus::kBadCrc, -1, EBADF);
  if (dirty_.none()) {
    return ops_->fdatasync(fd_) == 0 ? BlockStatus::done()
                                     : BlockStatus::failed(diskstatus::kBadCrc, -1, errno);
  }
  // Runs of neighbouring sectors go out as one write each.
  std::vector<FileChange> changes;
  for (size_t sector = 0; sector < dirty_.size();) {
    if (!dirty_[sector]) {
      ++sector;
      continue;
    }
    size_t end = sector;
    while (end < dirty_.size() && dirty_[end]) ++end;
    changes.push_back({uint64_t{kSectorBytes} * sector,
                       std::span<const uint8_t>(pending_).subspan(sector * kSectorBytes,
                                                                  (end - sector) * kSectorBytes)});
    sector = end;
  }
  // A failed commit has put the file back as it was: the writes since the
  // last flush are lost together, never in part.
  const std::optional<CommitFailure> failed = commitChanges(*ops_, fd_, journal_, changes);
  dirty_.reset();
  if (!failed) return BlockStatus::done();
  BlockStatus status = BlockStatus::failed(diskstatus::kBadCrc, -1, failed->error);
  status.aftermath = failed->aftermath;
  return status;
}

bool ImageFile::readAt(uint64_t offset, std::span<uint8_t> buffer) {
  if (fd_ < 0) return false;
  const FileOps::Transfer t = ops_->readFully(fd_, buffer, offset);
  if (t.error != 0) {
    errno = t.error;
    return false;
  }
  // A short image must not leave in the buffer what another disk put there.
  std::memset(buffer.data() + t.bytes, 0, buffer.size() - t.bytes);
  return true;
}

bool ImageFile::writeAt(uint64_t offset, std::span<const uint8_t> buffer) {
  if (fd_ < 0) return false;
  errno = ops_->writeFully(fd_, buffer, offset);
  return errno == 0;
}

bool ImageFile::sameFileAs(const std::filesystem::path& other) const {
  if (fd_ < 0) return false;
  struct stat mine {};
  struct stat theirs {};
  if (::fstat(fd_, &mine) != 0 || ::stat(other.c_str(), &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

}  // namespace tonarc
