#include "media/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <string>

namespace tonarc {

namespace {

class SystemFileOps final : public FileOps {
 public:
  ssize_t pread(int fd, void* data, size_t bytes, off_t offset) override {
    ssize_t n;
    do n = ::pread(fd, data, bytes, offset);
    while (n < 0 && errno == EINTR);
    return n;
  }
  ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) override {
    ssize_t n;
    do n = ::pwrite(fd, data, bytes, offset);
    while (n < 0 && errno == EINTR);
    return n;
  }
  int fdatasync(int fd) override {
    int r;
    do r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    return r;
  }
  int ftruncate(int fd, off_t length) override {
    int r;
    do r = ::ftruncate(fd, length);
    while (r != 0 && errno == EINTR);
    return r;
  }
  int unlink(const std::filesystem::path& path) override { return ::unlink(path.c_str()); }
  int create(const std::filesystem::path& path) override {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
  }
  int syncDirectory(const std::filesystem::path& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = fdatasync(fd);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return r;
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::link(from.c_str(), to.c_str());
  }
};

class KillingFileOps final : public FileOps {
 public:
  explicit KillingFileOps(long after) : after_(after) {}
  ssize_t pread(int fd, void* data, size_t bytes, off_t offset) override {
    return systemFileOps().pread(fd, data, bytes, offset);
  }
  ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) override {
    ssize_t n = systemFileOps().pwrite(fd, data, bytes, offset);
    count();
    return n;
  }
  int fdatasync(int fd) override { return systemFileOps().fdatasync(fd); }
  int ftruncate(int fd, off_t length) override {
    int r = systemFileOps().ftruncate(fd, length);
    count();
    return r;
  }
  int unlink(const std::filesystem::path& path) override {
    int r = systemFileOps().unlink(path);
    count();
    return r;
  }
  int create(const std::filesystem::path& path) override {
    int fd = systemFileOps().create(path);
    count();
    return fd;
  }
  int syncDirectory(const std::filesystem::path& dir) override {
    return systemFileOps().syncDirectory(dir);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    int r = systemFileOps().rename(from, to);
    count();
    return r;
  }
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    int r = systemFileOps().link(from, to);
    count();
    return r;
  }

 private:
  void count() {
    if (++done_ >= after_) ::kill(::getpid(), SIGKILL);
  }
  long after_;
  long done_ = 0;
};

}  // namespace

namespace {

bool fitsFileOffset(uint64_t offset, size_t length) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= kMax && length <= kMax - offset;
}

}  // namespace

FileOps::Transfer FileOps::readFully(int fd, std::span<uint8_t> out, uint64_t offset) {
  if (!fitsFileOffset(offset, out.size())) return {0, EFBIG};
  Transfer t;
  while (t.bytes < out.size()) {
    ssize_t n = pread(fd, out.data() + t.bytes, out.size() - t.bytes,
                      static_cast<off_t>(offset + t.bytes));
    if (n < 0) {
      t.error = errno != 0 ? errno : EIO;
      break;
    }
    if (n == 0) break;  // the end of the file
    t.bytes += static_cast<size_t>(n);
  }
  return t;
}

int FileOps::writeFully(int fd, std::span<const uint8_t> in, uint64_t offset) {
  if (!fitsFileOffset(offset, in.size())) return EFBIG;
  size_t done = 0;
  while (done < in.size()) {
    ssize_t n = pwrite(fd, in.data() + done, in.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) return errno != 0 ? errno : EIO;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

FileOps& systemFileOps() {
  static SystemFileOps ops;  // stateless
  return ops;
}

std::unique_ptr<FileOps> killingFileOpsFromEnvironment() {
  const char* value = std::getenv("TONARC_KILL_AFTER_WRITES");
  if (value == nullptr || *value == '\0') return nullptr;
  char* end = nullptr;
  long n = std::strtol(value, &end, 10);
  if (*end != '\0' || n < 1) return nullptr;
  return std::make_unique<KillingFileOps>(n);
}

}  // namespace tonarc
