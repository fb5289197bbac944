#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>
#include <filesystem>
#include <numeric>

#include "media/files.h"
#include "support/scratch_dir.h"

namespace tonarc {
namespace {

using testing::ScratchDir;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

ImageFile openOrFail(const std::filesystem::path& path, Access access = Access::Write) {
  auto result = ImageFile::open(path, systemFileOps(), access);
  if (auto* message = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << "open failed: " << *message;
    return {};
  }
  return std::move(std::get<ImageFile>(result));
}

std::string openError(const std::filesystem::path& path) {
  auto result = ImageFile::open(path);
  if (auto* message = std::get_if<std::string>(&result)) return *message;
  return "(opened)";
}

TEST(ImageFile, RefusesWhatIsNoImageFile) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "D.SDK");
  EXPECT_EQ(openError(dir / "MISSING.SDK"), "Cannot open image file: No such file or directory");
  EXPECT_EQ(openError(dir / "D.SDK"), "Cannot open image file: it is a directory");
  EXPECT_EQ(openError("/dev/null"), "Cannot open image file: not a regular file");
}

TEST(ImageFile, SecondOpenIsRefusedWhileTheFirstHoldsTheLock) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", pattern(1024));
  ImageFile first = openOrFail(path);
  ASSERT_TRUE(first.isOpen());
  EXPECT_EQ(openError(path), "Image file is in use by another program");

  // The lock travels with the handle and ends with it.
  ImageFile moved = std::move(first);
  EXPECT_FALSE(first.isOpen());
  EXPECT_TRUE(moved.isOpen());
  EXPECT_EQ(openError(path), "Image file is in use by another program");
  moved.close();
  EXPECT_FALSE(moved.isOpen());
  EXPECT_TRUE(openOrFail(path).isOpen());
}

// An open that may wait polls for the lock: it gets the image once another
// holder lets go, and gives up at its limit while the holder keeps it. A
// shared lock shuts out only writers.
TEST(ImageFile, AnOpenThatMayWaitTakesTheImageWhenItsHolderLetsGo) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", pattern(1024));
  auto openAfter = [&](Access access, LockWait wait) {
    auto result = ImageFile::open(path, systemFileOps(), access, wait);
    if (auto* message = std::get_if<std::string>(&result)) return *message;
    return std::string("(opened)");
  };
  struct Case {
    int held;  // the other opener's lock
    Access access;
    LockWait wait;
    bool letGo;  // the holder lets go after 200 ms
    const char* outcome;
  };
  const Case cases[] = {
      {LOCK_EX, Access::Write, kNoWait, true, "Image file is in use by another program"},
      {LOCK_EX, Access::Write, 5s, true, "(opened)"},
      {LOCK_EX, Access::Read, kWaitForever, true, "(opened)"},
      {LOCK_EX, Access::Read, 100ms, false, "Image file is in use by another program"},
      {LOCK_SH, Access::Write, 5s, true, "(opened)"},
      {LOCK_SH, Access::Read, kNoWait, false, "(opened)"},
  };
  for (const Case& c : cases) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, c.held | LOCK_NB), 0);
    std::thread holder;
    if (c.letGo) {
      holder = std::thread([fd] {
        std::this_thread::sleep_for(200ms);
        ::flock(fd, LOCK_UN);
      });
    }
    const auto start = Clock::now();
    EXPECT_EQ(openAfter(c.access, c.wait), c.outcome) << c.wait.count();
    const auto took = Clock::now() - start;
    if (c.letGo && c.wait > 200ms) {
      EXPECT_GE(took, 150ms) << "it waited for the holder";
    }
    if (!c.letGo && c.wait > kNoWait) {
      EXPECT_GE(took, c.wait) << "it waited to its limit";
    }
    if (holder.joinable()) holder.join();
    ::close(fd);
  }
}

TEST(ImageFile, MoveAssignmentClosesTheFileItReplaces) {
  ScratchDir dir;
  auto a = dir.write("A.SDK", pattern(512));
  auto b = dir.write("B.SDK", pattern(512));
  ImageFile held = openOrFail(a);
  held = openOrFail(b);
  EXPECT_EQ(held.path(), b);
  EXPECT_TRUE(openOrFail(a).isOpen());  // a's lock is gone
  EXPECT_EQ(openError(b), "Image file is in use by another program");
}

TEST(ImageFile, ReadsAndWritesAtOffsets) {
  ScratchDir dir;
  auto original = pattern(4096);
  auto path = dir.write("DISK.SDK", original);
  ImageFile file = openOrFail(path);

  std::array<uint8_t, 512> buffer{};
  ASSERT_TRUE(file.readAt(1024, buffer));
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), original.begin() + 1024));

  std::array<uint8_t, 512> sector;
  sector.fill(0x5A);
  ASSERT_TRUE(file.writeAt(2048, sector));
  auto expected = original;
  std::fill_n(expected.begin() + 2048, 512, 0x5A);
  EXPECT_EQ(ScratchDir::read(path), expected);
}

TEST(ImageFile, WritingBeyondTheEndGrowsTheFile) {
  ScratchDir dir;
  auto path = dir.write("SHORT.SDK", pattern(1000));
  ImageFile file = openOrFail(path);
  std::array<uint8_t, 512> sector;
  sector.fill(0xC3);
  ASSERT_TRUE(file.writeAt(512 * 1439, sector));
  auto bytes = ScratchDir::read(path);
  ASSERT_EQ(bytes.size(), 737280u);
  EXPECT_EQ(bytes[999], pattern(1000)[999]);
  EXPECT_EQ(bytes[1000], 0);
  EXPECT_EQ(bytes[512 * 1439], 0xC3);
  EXPECT_EQ(bytes.back(), 0xC3);
}

TEST(ImageFile, BytesBeyondTheEndReadAsZeros) {
  ScratchDir dir;
  auto original = pattern(1000);
  auto path = dir.write("SHORT.SDK", original);
  ImageFile file = openOrFail(path);

  // A stale buffer, as another disk would have left it.
  std::array<uint8_t, 1024> buffer;
  buffer.fill(0xEE);
  ASSERT_TRUE(file.readAt(512, buffer));
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 488, original.begin() + 512));
  EXPECT_TRUE(std::all_of(buffer.begin() + 488, buffer.end(), [](uint8_t b) { return b == 0; }));

  buffer.fill(0xEE);
  ASSERT_TRUE(file.readAt(512 * 1439, std::span(buffer).first(512)));
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 512, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(buffer[512], 0xEE);  // nothing past the span
}

TEST(ImageFile, TransfersOnAClosedFileFail) {
  ImageFile file;
  std::array<uint8_t, 512> buffer{};
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.readAt(0, buffer));
  EXPECT_FALSE(file.writeAt(0, buffer));
  EXPECT_FALSE(file.sameFileAs("/dev/null"));
}

TEST(ImageFile, SameFileAsComparesTheFileNotTheName) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", pattern(512));
  auto other = dir.write("OTHER.SDK", pattern(512));
  std::filesystem::create_hard_link(path, dir / "LINK.SDK");
  ImageFile file = openOrFail(path, Access::Read);  // an image of two names is not written
  EXPECT_TRUE(file.sameFileAs(path));
  EXPECT_TRUE(file.sameFileAs(dir.path() / "." / "DISK.SDK"));
  EXPECT_TRUE(file.sameFileAs(dir / "LINK.SDK"));
  EXPECT_FALSE(file.sameFileAs(other));
  EXPECT_FALSE(file.sameFileAs(dir / "MISSING.SDK"));
}

}  // namespace
}  // namespace tonarc
