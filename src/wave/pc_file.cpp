#include "wave/pc_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include "media/file_ops.h"

namespace tonarc {

size_t MemorySource::readAt(uint64_t offset, std::span<uint8_t> buffer) {
  if (offset >= bytes_.size()) return 0;
  size_t n = std::min<uint64_t>(buffer.size(), bytes_.size() - offset);
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), n, buffer.begin());
  return n;
}

PcFile::PcFile(PcFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PcFile& PcFile::operator=(PcFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

PcFile::~PcFile() { close(); }

std::optional<PcFile> PcFile::openForReading(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return PcFile(fd);
}

uint64_t PcFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

size_t PcFile::readAt(uint64_t offset, std::span<uint8_t> buffer) {
  if (fd_ < 0) return 0;
  return systemFileOps().readFully(fd_, buffer, offset).bytes;
}

void PcFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tonarc
