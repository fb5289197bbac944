#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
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
      dirty_(std::exchange(other.dirty_, {})),
      unnamed_(std::exchange(other.unnamed_, {})) {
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
    unnamed_ = std::exchange(other.unnamed_, {});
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
  pending_.reset();
  dirty_.reset();
  unnamed_.reset();
}

uint64_t ImageFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

namespace {

// The old bytes of unnamed sectors are read this much at a time.
constexpr size_t kSwapPiece = 64 << 10;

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
                  pending_.get() + sector * kSectorBytes, kSectorBytes);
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
  if (!pending_) {
    pending_ = std::make_unique_for_overwrite<uint8_t[]>(size_t{geometry::kSectors} * kSectorBytes);
  }
  const auto first = static_cast<size_t>(firstSector);
  std::memcpy(pending_.get() + first * kSectorBytes, in.data(),
              static_cast<size_t>(count) * kSectorBytes);
  for (int k = 0; k < count; ++k) {
    dirty_.set(first + static_cast<size_t>(k));
    unnamed_.reset(first + static_cast<size_t>(k));
  }
  return BlockStatus::done();
}

BlockStatus ImageFile::writeUnnamed(int firstSector, int count, std::span<const uint8_t> in) {
  BlockStatus status = write(firstSector, count, in);
  if (status.ok()) {
    for (int k = 0; k < count; ++k) unnamed_.set(static_cast<size_t>(firstSector + k));
  }
  return status;
}

namespace {

using Sectors = std::bitset<geometry::kSectors>;

// Runs of neighbouring sectors of `which`, each one write, into `pending`.
std::vector<FileChange> runsOf(const Sectors& which, std::span<const uint8_t> pending) {
  std::vector<FileChange> changes;
  for (size_t sector = 0; sector < which.size();) {
    if (!which[sector]) {
      ++sector;
      continue;
    }
    size_t end = sector;
    while (end < which.size() && which[end]) ++end;
    changes.push_back({uint64_t{kSectorBytes} * sector,
                       pending.subspan(sector * kSectorBytes, (end - sector) * kSectorBytes)});
    sector = end;
  }
  return changes;
}

}  // namespace

bool ImageFile::putBack(std::span<const FileChange> runs, size_t bytes) {
  for (const FileChange& run : runs) {
    if (bytes == 0) break;
    const size_t n = std::min(bytes, run.bytes.size());
    if (ops_->writeFully(fd_, run.bytes.first(n), run.offset) != 0) return false;
    bytes -= n;
  }
  return ops_->fdatasync(fd_) == 0;
}

BlockStatus ImageFile::flush() {
  if (fd_ < 0) return BlockStatus::failed(diskstatus::kBadCrc, -1, EBADF);
  if (dirty_.none()) {
    return ops_->fdatasync(fd_) == 0 ? BlockStatus::done()
                                     : BlockStatus::failed(diskstatus::kBadCrc, -1, errno);
  }
  // Sectors no catalogue entry names go first, straight into the file: the
  // journal keeps only the old bytes of what the disk's catalogue reaches.
  // Sectors past the file's end go through the journal, which cuts the
  // file back to its size should the change be undone.
  Sectors unnamed = unnamed_ & dirty_;
  const uint64_t fileSectors = size() / kSectorBytes;
  for (size_t sector = fileSectors; sector < unnamed.size(); ++sector) unnamed.reset(sector);
  const std::span<const uint8_t> pending(pending_.get(), size_t{geometry::kSectors} * kSectorBytes);
  const std::vector<FileChange> direct = runsOf(unnamed, pending);
  const std::vector<FileChange> changes = runsOf(dirty_ & ~unnamed, pending);
  dirty_.reset();
  unnamed_.reset();

  // Their old bytes, held to put back should the flush fail, take the new
  // ones' places in the pending copy as each piece is written: read through
  // one small buffer, not copied whole into fresh pages.
  size_t swapped = 0;  // bytes of the runs, in order, whose old bytes are held
  size_t unnamedBytes = 0;
  if (!direct.empty()) {
    unnamedBytes = unnamed.count() * kSectorBytes;
    std::vector<uint8_t> piece(std::min<size_t>(unnamedBytes, kSwapPiece));
    int error = 0;
    for (const FileChange& run : direct) {
      for (size_t at = 0; at < run.bytes.size() && error == 0; at += piece.size()) {
        const size_t n = std::min(piece.size(), run.bytes.size() - at);
        const std::span<uint8_t> old = std::span(piece).first(n);
        if (!readAt(run.offset + at, old)) {
          // Nothing written yet: the file is as it was.
          if (swapped == 0) return BlockStatus::failed(diskstatus::kBadCrc, -1, errno);
          error = errno;
          break;
        }
        error = ops_->writeFully(fd_, run.bytes.subspan(at, n), run.offset + at);
        std::memcpy(pending_.get() + run.offset + at, old.data(), n);
        swapped += n;
      }
      if (error != 0) break;
    }
    if (error == 0 && !changes.empty()) {
      // Their flush is the image's after the journal, which leaves them out
      // of its check: the medium takes them meanwhile. A hint only.
      const FileChange& last = direct.back();
      ::sync_file_range(fd_, static_cast<off_t>(direct.front().offset),
                        static_cast<off_t>(last.offset + last.bytes.size() - direct.front().offset),
                        SYNC_FILE_RANGE_WRITE);
    } else if (error == 0 && ops_->fdatasync(fd_) != 0) {
      error = errno;
    }
    if (error != 0) {
      BlockStatus status = BlockStatus::failed(diskstatus::kBadCrc, -1, error);
      status.aftermath =
          putBack(direct, swapped) ? WriteAftermath::PutBack : WriteAftermath::UnnamedWritten;
      return status;
    }
  }
  // A failed commit has put the file back as it was: the writes since the
  // last flush are lost together, never in part.
  const std::optional<CommitFailure> failed =
      changes.empty() ? std::nullopt : commitChanges(*ops_, fd_, journal_, changes, direct);
  if (!failed) return BlockStatus::done();
  BlockStatus status = BlockStatus::failed(diskstatus::kBadCrc, -1, failed->error);
  status.aftermath = failed->aftermath;
  if (direct.empty()) return status;
  // The free units go back too. A journal left behind leaves them out of
  // its check and rolls back the rest at the next open.
  if (!putBack(direct, unnamedBytes) && status.aftermath != WriteAftermath::JournalKept) {
    status.aftermath = WriteAftermath::UnnamedWritten;
  }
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
