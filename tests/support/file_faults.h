#pragma once
// Files that misbehave on purpose: system calls that "crash" the program or
// fail at the n-th call that changes a file, and a file that refuses writers.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "media/file_ops.h"

namespace tonarc::testing {

// Thrown where the program "dies": the call that would come next is not made.
struct Crash {};

// The real calls, until the n-th call that changes a file: there the
// program dies (Crash is thrown before the call happens), or the call fails
// with an errno, as a full disk or an I/O error would make it; FailFrom
// fails that call and every one after it, as a medium gone bad does.
class FaultyOps final : public FileOps {
 public:
  enum class Mode { Count, CrashAt, FailAt, FailFrom };
  explicit FaultyOps(Mode mode = Mode::Count, int at = 0, int error = ENOSPC)
      : mode_(mode), at_(at), error_(error) {}
  int calls = 0;  // calls that change a file, so far
  int syncs = 0;  // of them, fdatasync and directory syncs
  // Every read from now fails with this errno (0: reads go through). Reads
  // are not counted among the calls.
  int failingReads = 0;
  // Every hard link fails with this errno (0: links are made), as on a file
  // system without them (FAT says EPERM). They are still counted.
  int refusedLinks = 0;

  ssize_t pread(int fd, void* data, size_t bytes, off_t offset) override {
    if (failingReads != 0) {
      errno = failingReads;
      return -1;
    }
    return systemFileOps().pread(fd, data, bytes, offset);
  }
  ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) override {
    return hit() ? -1 : systemFileOps().pwrite(fd, data, bytes, offset);
  }
  int fdatasync(int fd) override {
    ++syncs;
    return hit() ? -1 : systemFileOps().fdatasync(fd);
  }
  int ftruncate(int fd, off_t length) override {
    return hit() ? -1 : systemFileOps().ftruncate(fd, length);
  }
  int unlink(const std::filesystem::path& path) override {
    return hit() ? -1 : systemFileOps().unlink(path);
  }
  int create(const std::filesystem::path& path) override {
    return hit() ? -1 : systemFileOps().create(path);
  }
  int syncDirectory(const std::filesystem::path& dir) override {
    ++syncs;
    return hit() ? -1 : systemFileOps().syncDirectory(dir);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return hit() ? -1 : systemFileOps().rename(from, to);
  }
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (hit()) return -1;
    if (refusedLinks != 0) {
      errno = refusedLinks;
      return -1;
    }
    return systemFileOps().link(from, to);
  }

 private:
  bool hit() {
    ++calls;
    if (mode_ == Mode::Count || calls < at_ || (calls > at_ && mode_ != Mode::FailFrom)) {
      return false;
    }
    if (mode_ == Mode::CrashAt) throw Crash{};
    errno = error_;
    return true;
  }
  Mode mode_;
  int at_;
  int error_;
};

// A file that refuses to be opened for writing, as a write-protected disk
// does. Root ignores the mode bits, so for root the file is made immutable.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
    ::chmod(path_.c_str(), 0444);
    if (::geteuid() == 0) immutable_ = setImmutable(true);
  }
  ~ReadOnlyFile() {
    if (immutable_) setImmutable(false);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool refusesWriters() const {
    int fd = ::open(path_.c_str(), O_RDWR);
    if (fd >= 0) ::close(fd);
    return fd < 0;
  }

 private:
  bool setImmutable(bool on) {
    int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  std::filesystem::path path_;
  bool immutable_ = false;
};

}  // namespace tonarc::testing
