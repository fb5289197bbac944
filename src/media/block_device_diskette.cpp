#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "media/diskette.h"
#include "media/file_ops.h"

namespace tonarc {

namespace {

constexpr int kHeadsPerCylinder = 2;
constexpr int kTrackSectors = 9;
constexpr int kTracks = 80 * kHeadsPerCylinder;

// A block device that opens but holds nothing (a loop device with no file
// behind it) has a size of 0: an empty drive, not a damaged disk.
bool holdsNoMedium(int fd) {
  struct stat st {};
  uint64_t bytes = 0;
  return ::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && ::ioctl(fd, BLKGETSIZE64, &bytes) == 0 &&
         bytes == 0;
}

class BlockDeviceDiskette final : public Diskette {
 public:
  explicit BlockDeviceDiskette(std::string path) : path_(std::move(path)) {}
  ~BlockDeviceDiskette() override { release(); }
  BlockDeviceDiskette(const BlockDeviceDiskette&) = delete;
  BlockDeviceDiskette& operator=(const BlockDeviceDiskette&) = delete;

  // The next try opens the device afresh: the kernel driver recalibrates by
  // itself, and a disk put in meanwhile is seen.
  void reset() override { release(); }

  int lastError() const override { return error_; }
  bool runsAcrossTracks() const override { return true; }

  uint8_t read(Chs at, int count, std::span<uint8_t> buffer) override {
    error_ = 0;
    off_t offset = 0;
    if (!validRequest(at, count, buffer.size(), offset)) return diskstatus::kSectorNotFound;
    if (uint8_t status = acquire(false); status != diskstatus::kOk) return status;
    const size_t want = static_cast<size_t>(count) * kSectorBytes;
    const FileOps::Transfer t =
        systemFileOps().readFully(fd_, buffer.first(want), static_cast<uint64_t>(offset));
    if (t.error != 0) return failed(t.error, false);
    if (t.bytes < want) return diskstatus::kBadCrc;  // past the end of the medium
    return diskstatus::kOk;
  }

  uint8_t write(Chs at, int count, std::span<const uint8_t> buffer) override {
    error_ = 0;
    off_t offset = 0;
    if (!validRequest(at, count, buffer.size(), offset)) return diskstatus::kSectorNotFound;
    if (uint8_t status = acquire(true); status != diskstatus::kOk) return status;
    const size_t want = static_cast<size_t>(count) * kSectorBytes;
    if (int error = systemFileOps().writeFully(fd_, buffer.first(want), static_cast<uint64_t>(offset));
        error != 0) {
      return failed(error, true);
    }
    dirty_ = true;
    return diskstatus::kOk;
  }

  uint8_t flush() override {
    error_ = 0;
    uint8_t status = diskstatus::kOk;
    // The floppy driver caches writes; only fsync tells whether they reached the disk.
    if (fd_ >= 0 && dirty_) {
      while (::fsync(fd_) != 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        status = biosStatusForErrno(error_, true);
        break;
      }
    }
    release();
    return status;
  }

 private:
  uint8_t acquire(bool forWriting) {
    if (fd_ >= 0 && (writable_ || !forWriting)) return diskstatus::kOk;
    if (fd_ >= 0) release();  // open read-only so far: try read-write now
    int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    bool writable = fd >= 0;
    if (fd < 0 && !forWriting && (errno == EROFS || errno == EACCES || errno == EPERM)) {
      fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
      error_ = errno;
      return biosStatusForErrno(error_, forWriting);
    }
    if (holdsNoMedium(fd)) {
      ::close(fd);
      return diskstatus::kTimeout;
    }
    fd_ = fd;
    writable_ = writable;
    return diskstatus::kOk;
  }

  // A failed transfer lets the device go, so the retry starts afresh.
  uint8_t failed(int error, bool writing) {
    error_ = error;
    uint8_t status = biosStatusForErrno(error, writing);
    release();
    return status;
  }

  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    writable_ = false;
    dirty_ = false;
  }

  // A run of sectors from a place on the disk, as far as its last sector
  // at most, and a buffer that holds it.
  static bool validRequest(Chs at, int count, size_t bufferBytes, off_t& offset) {
    if (at.cylinder < 0 || at.head < 0 || at.head >= kHeadsPerCylinder || at.sector < 1 ||
        at.sector > kTrackSectors || count < 1) {
      return false;
    }
    int track = at.cylinder * kHeadsPerCylinder + at.head;
    if (track >= kTracks) return false;
    const int first = track * kTrackSectors + at.sector - 1;
    if (count > kTracks * kTrackSectors - first) return false;
    if (bufferBytes < static_cast<size_t>(count) * kSectorBytes) return false;
    offset = static_cast<off_t>(first) * kSectorBytes;
    return true;
  }

  std::string path_;
  int fd_ = -1;
  bool writable_ = false;
  bool dirty_ = false;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<Diskette> makeBlockDeviceDiskette(std::string devicePath) {
  return std::make_unique<BlockDeviceDiskette>(std::move(devicePath));
}

uint8_t biosStatusForErrno(int error, bool writing) {
  switch (error) {
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ENOENT:
      return diskstatus::kTimeout;
    case EROFS:
    case EACCES:
    case EPERM:
      // Only a write can meet a protected disk; a read refused so has no
      // better BIOS word than a failed sector.
      return writing ? diskstatus::kWriteProtected : diskstatus::kBadCrc;
    default:
      return diskstatus::kBadCrc;
  }
}

}  // namespace tonarc
