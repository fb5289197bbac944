#include "media/memory_image.h"

#include <unistd.h>

#include <cerrno>

namespace tonarc {

BlockStatus HeldImage::read(int firstSector, int count, std::span<uint8_t> out) {
  const size_t length = static_cast<size_t>(count) * kSectorBytes;
  if (firstSector < 0 || count < 1 || firstSector > geometry::kSectors - count ||
      out.size() < length) {
    return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
  }
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(firstSector) * kSectorBytes, length,
              out.begin());
  // The whole run is read, as from the file; the first bad sector is said.
  if (!status_.empty()) {
    for (int s = firstSector; s < firstSector + count; ++s) {
      const uint8_t state = status_[static_cast<size_t>(s)];
      if (state != diskstatus::kOk) return BlockStatus::failed(state, s);
    }
  }
  return BlockStatus::done();
}

StreamBytes readStream(int fd, size_t limit) {
  StreamBytes got;
  // One byte past the limit tells a stream of exactly `limit` bytes from a longer one.
  constexpr size_t kChunk = 64 * 1024;
  for (;;) {
    const size_t had = got.bytes.size();
    if (had > limit) {
      got.bytes.clear();
      got.tooLong = true;
      return got;
    }
    got.bytes.resize(had + kChunk);
    const ssize_t n = ::read(fd, got.bytes.data() + had, kChunk);
    if (n < 0) {
      got.bytes.resize(had);
      if (errno == EINTR) continue;
      got.error = errno;
      return got;
    }
    got.bytes.resize(had + static_cast<size_t>(n));
    if (n == 0) return got;
  }
}

}  // namespace tonarc
