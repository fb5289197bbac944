#include "media/memory_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace tonarc {
namespace {

// A pipe that gives `count` bytes (0, 1, 2, ...) and then its end, from a
// writer of its own so that no size blocks the test.
StreamBytes readFromPipe(size_t count, size_t limit) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
    size_t at = 0;
    while (at < count) {
      const ssize_t n = ::write(fds[1], bytes.data() + at, count - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::close(fds[1]);
  });
  StreamBytes got = readStream(fds[0], limit);
  // What a stream too long still holds, so that its writer ends.
  std::vector<uint8_t> rest(65536);
  while (::read(fds[0], rest.data(), rest.size()) > 0) {
  }
  ::close(fds[0]);
  writer.join();
  return got;
}

TEST(ReadStream, TakesAStreamUpToTheLimitWholeAndNoLongerOne) {
  const size_t limit = 200000;  // more than a pipe holds and than one read takes
  struct Case {
    size_t count;
    bool tooLong;
  } cases[] = {{0, false},     {1, false},        {limit - 1, false},
               {limit, false}, {limit + 1, true}, {3 * limit, true}};
  for (const Case& c : cases) {
    StreamBytes got = readFromPipe(c.count, limit);
    EXPECT_EQ(got.error, 0) << c.count;
    EXPECT_EQ(got.tooLong, c.tooLong) << c.count;
    if (c.tooLong) {
      EXPECT_TRUE(got.bytes.empty()) << c.count;
      continue;
    }
    ASSERT_EQ(got.bytes.size(), c.count);
    for (size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(got.bytes[i], static_cast<uint8_t>(i)) << c.count << " at " << i;
    }
  }
  // A stream that cannot be read says why.
  EXPECT_EQ(readStream(-1, limit).error, EBADF);
}

TEST(HeldImage, ReadsItsSectorsFailsTheBadOnesAndIsNeverWritten) {
  std::vector<uint8_t> bytes(geometry::kBytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i / kSectorBytes);
  std::vector<uint8_t> status(geometry::kSectors, diskstatus::kOk);
  status[5] = diskstatus::kBadCrc;
  status[7] = diskstatus::kSectorNotFound;
  HeldImage raw("in", bytes);
  HeldImage surface("in", bytes, status);
  EXPECT_FALSE(raw.recordsSectorDefects());
  EXPECT_TRUE(surface.recordsSectorDefects());

  std::vector<uint8_t> out(4 * kSectorBytes);
  EXPECT_TRUE(raw.read(4, 4, out).ok());
  // The whole run is read; the first bad sector is the one said.
  std::fill(out.begin(), out.end(), 0xEE);
  BlockStatus read = surface.read(4, 4, out);
  EXPECT_EQ(read.bios, diskstatus::kBadCrc);
  EXPECT_EQ(read.sector, 5);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(out[static_cast<size_t>(s) * kSectorBytes], 4 + s);
  EXPECT_EQ(surface.read(7, 1, std::span(out).first(kSectorBytes)).bios,
            diskstatus::kSectorNotFound);
  EXPECT_TRUE(surface.read(8, 4, out).ok());
  EXPECT_EQ(surface.read(1438, 4, out).bios, diskstatus::kSectorNotFound);

  EXPECT_EQ(raw.write(4, 1, std::span(out).first(kSectorBytes)).bios, diskstatus::kWriteProtected);
  EXPECT_TRUE(raw.read(4, 1, std::span(out).first(kSectorBytes)).ok());
  EXPECT_EQ(out[0], 4);
}

}  // namespace
}  // namespace tonarc
