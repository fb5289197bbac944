#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "media/diskette.h"
#include "media/diskette_blocks.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc {
namespace {

using testing::ScratchDir;
using testing::ReadOnlyFile;

TEST(BiosStatusForErrno, MapsTheOsErrorsToBiosStatuses) {
  struct Case {
    int error;
    bool writing;
    uint8_t status;
  };
  const Case cases[] = {
      {ENOMEDIUM, false, 0x80}, {ENOMEDIUM, true, 0x80}, {ENXIO, false, 0x80}, {ENODEV, true, 0x80},
      {ENOENT, false, 0x80},    {EROFS, true, 0x03},     {EACCES, true, 0x03}, {EPERM, true, 0x03},
      {EACCES, false, 0x10},    {EIO, false, 0x10},      {EIO, true, 0x10},    {ENOSPC, true, 0x10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(biosStatusForErrno(c.error, c.writing), c.status)
        << "errno " << c.error << (c.writing ? " writing" : " reading");
  }
}

std::vector<uint8_t> numberedSectors() {
  std::vector<uint8_t> disk(737280);
  for (size_t i = 0; i < disk.size(); ++i) {
    size_t sector = i / 512;
    disk[i] = static_cast<uint8_t>(sector ^ (sector >> 8) ^ (i % 512));
  }
  return disk;
}

TEST(BlockDeviceDiskette, ReadsAndWritesTheLogicalSectorOfEachAddress) {
  ScratchDir dir;
  auto disk = numberedSectors();
  auto device = dir.write("fd0", disk);
  auto floppy = makeBlockDeviceDiskette(device.string());

  // Logical sector (cylinder * 2 + head) * 9 + sector - 1.
  struct Case {
    Chs at;
    int count;
    int logical;
  };
  const Case cases[] = {
      {{0, 0, 1}, 1, 0},   {{0, 0, 9}, 1, 8},     {{0, 1, 1}, 9, 9},
      {{7, 1, 1}, 8, 135}, {{79, 1, 9}, 1, 1439},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(512 * c.count);
    ASSERT_EQ(floppy->read(c.at, c.count, buffer), 0x00) << c.logical;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), disk.begin() + 512 * c.logical))
        << c.logical;
  }

  std::array<uint8_t, 1024> two;
  two.fill(0x77);
  ASSERT_EQ(floppy->write({3, 1, 4}, 2, two), 0x00);
  std::fill_n(disk.begin() + 512 * ((3 * 2 + 1) * 9 + 3), 1024, 0x77);
  EXPECT_EQ(ScratchDir::read(device), disk);
}

TEST(BlockDeviceDiskette, TakesARunAcrossTracksButNotPastTheDisk) {
  ScratchDir dir;
  const std::vector<uint8_t> disk = numberedSectors();
  auto floppy = makeBlockDeviceDiskette(dir.write("fd0", disk).string());
  ASSERT_TRUE(floppy->runsAcrossTracks());
  std::array<uint8_t, 1024> buffer{};
  ASSERT_EQ(floppy->read({0, 1, 9}, 2, buffer), 0x00);  // sectors 17 and 18
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), disk.begin() + 17 * 512));
  EXPECT_NE(floppy->read({79, 1, 9}, 2, buffer), 0x00);
  EXPECT_NE(floppy->read({0, 0, 10}, 1, buffer), 0x00);
  EXPECT_NE(floppy->read({0, 2, 1}, 1, buffer), 0x00);
  EXPECT_NE(floppy->read({80, 0, 1}, 1, buffer), 0x00);
  EXPECT_NE(floppy->read({0, 0, 1}, 3, buffer), 0x00);  // buffer too small
}

// A block source over the device takes a run in one request; a run that
// fails is gone over a track at a time, so that the failure names its track.
TEST(BlockDeviceDiskette, AFailedRunIsTriedAgainByTheTrackToNameTheTrack) {
  ScratchDir dir;
  std::vector<uint8_t> disk = numberedSectors();
  disk.resize(13 * 512);  // a medium that ends inside track 1
  const std::string device = dir.write("fd0", disk).string();
  auto floppy = makeBlockDeviceDiskette(device);
  auto blocks = makeDisketteBlocks(*floppy, device);
  std::vector<uint8_t> buffer(18 * 512, 0xAA);
  BlockStatus status = blocks->read(0, 18, buffer);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.sector, 9);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 9 * 512, disk.begin()));

  disk = numberedSectors();
  dir.write("fd0", disk);
  ASSERT_TRUE(blocks->read(0, 18, buffer).ok());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), disk.begin()));
}

// An empty drive to the BIOS word, but the reason says the device is
// missing; a device that appears clears it.
TEST(BlockDeviceDiskette, AMissingDeviceIsAnEmptyDrive) {
  ScratchDir dir;
  auto floppy = makeBlockDeviceDiskette((dir / "fd0").string());
  std::array<uint8_t, 512> buffer{};
  EXPECT_EQ(floppy->lastError(), 0);
  EXPECT_EQ(floppy->read({0, 0, 1}, 1, buffer), 0x80);
  EXPECT_EQ(floppy->lastError(), ENOENT);
  EXPECT_EQ(floppy->write({0, 0, 1}, 1, buffer), 0x80);
  EXPECT_EQ(floppy->lastError(), ENOENT);
  floppy->reset();
  dir.write("fd0", std::vector<uint8_t>(737280));
  EXPECT_EQ(floppy->read({0, 0, 1}, 1, buffer), 0x00);
  EXPECT_EQ(floppy->lastError(), 0);
}

// The size of a block device, or nothing when path is none.
std::optional<uint64_t> blockDeviceBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  uint64_t bytes = 0;
  bool known = ::ioctl(fd, BLKGETSIZE64, &bytes) == 0;
  ::close(fd);
  return known ? std::optional(bytes) : std::nullopt;
}

// A loop device with no file behind it opens like a drive but holds nothing.
TEST(BlockDeviceDiskette, ABlockDeviceWithoutMediumIsAnEmptyDrive) {
  int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) GTEST_SKIP() << "no loop devices here";
  int number = ::ioctl(control, LOOP_CTL_GET_FREE);
  ::close(control);
  if (number < 0) GTEST_SKIP() << "no free loop device";
  std::string device = "/dev/loop" + std::to_string(number);
  if (blockDeviceBytes(device) != uint64_t{0}) GTEST_SKIP() << device << " is not empty";

  auto floppy = makeBlockDeviceDiskette(device);
  std::array<uint8_t, 512> buffer{};
  uint8_t read = floppy->read({0, 0, 1}, 1, buffer);
  uint8_t written = floppy->write({0, 0, 1}, 1, buffer);
  // Another program may have taken the free device meanwhile.
  if (blockDeviceBytes(device) != uint64_t{0}) GTEST_SKIP() << device << " was taken meanwhile";
  EXPECT_EQ(read, 0x80);
  EXPECT_EQ(written, 0x80);
}

TEST(BlockDeviceDiskette, AShortMediumGivesABadSector) {
  ScratchDir dir;
  auto floppy = makeBlockDeviceDiskette(dir.write("fd0", std::vector<uint8_t>(1000)).string());
  std::array<uint8_t, 512> buffer{};
  EXPECT_EQ(floppy->read({0, 0, 1}, 1, buffer), 0x00);
  EXPECT_EQ(floppy->read({0, 0, 2}, 1, buffer), 0x10);
}

TEST(BlockDeviceDiskette, AReadOnlyMediumRefusesWritesButReads) {
  ScratchDir dir;
  auto disk = numberedSectors();
  auto device = dir.write("fd0", disk);
  ReadOnlyFile readOnly(device);
  if (!readOnly.refusesWriters()) GTEST_SKIP() << "cannot make a file read-only here";

  auto floppy = makeBlockDeviceDiskette(device.string());
  std::array<uint8_t, 512> buffer{};
  EXPECT_EQ(floppy->write({0, 0, 1}, 1, buffer), 0x03);
  ASSERT_EQ(floppy->read({0, 0, 2}, 1, buffer), 0x00);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), disk.begin() + 512));
}

}  // namespace
}  // namespace tonarc
