// A new image written a cylinder at a time: the same bytes as the whole-disk
// encoding, and no file at the name until it is whole.

#include "volume/new_image_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/hfe.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

std::vector<uint8_t> randomDisk() {
  std::vector<uint8_t> raw(geometry::kBytes);
  std::mt19937 random(30);
  for (auto& b : raw) b = static_cast<uint8_t>(random());
  return raw;
}

// nullopt when every cylinder went in and the file was named.
std::optional<std::string> writeImage(const std::filesystem::path& target,
                                      const std::vector<uint8_t>& raw, FileOps& ops,
                                      int cylinders = geometry::kCylinders) {
  auto created = NewImageFile::create(target, ops);
  if (auto* error = std::get_if<std::string>(&created)) return *error;
  NewImageFile& file = std::get<NewImageFile>(created);
  for (int c = 0; c < cylinders; ++c) {
    if (!file.write(std::span(raw).subspan(size_t(c) * kCylinderBytes).first<kCylinderBytes>())) {
      return file.error();
    }
  }
  return file.commit();
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path());
  return names;
}

struct Format {
  const char* name;
  bool hfe;
};

class NewImageFileTest : public ::testing::TestWithParam<Format> {
 protected:
  std::filesystem::path target() const { return dir / GetParam().name; }
  std::vector<uint8_t> expected(const std::vector<uint8_t>& raw) const {
    return GetParam().hfe ? hfe::encodeDisk(raw) : raw;
  }
  ScratchDir dir;
};

TEST_P(NewImageFileTest, HoldsWhatTheWholeDiskEncodingMakes) {
  const auto raw = randomDisk();
  FaultyOps ops;
  ASSERT_EQ(writeImage(target(), raw, ops), std::nullopt);
  EXPECT_EQ(ScratchDir::read(target()), expected(raw));
  EXPECT_EQ(filesIn(dir.path()).size(), 1u);
}

TEST_P(NewImageFileTest, ACutShortImageIsNeverNamed) {
  const std::vector<uint8_t> old(100, 0x55);
  dir.write(GetParam().name, old);
  FaultyOps ops;
  EXPECT_EQ(writeImage(target(), randomDisk(), ops, 79), "the image is not whole");
  EXPECT_EQ(ScratchDir::read(target()), old);
  EXPECT_EQ(filesIn(dir.path()).size(), 1u);
}

// Each call that changes a file fails in turn, or the program dies there:
// the name holds the old file or the whole new one, never a part, and a
// failure leaves nothing else beside it.
TEST_P(NewImageFileTest, AFailingOrDyingCallLeavesTheOldFile) {
  const auto raw = randomDisk();
  const std::vector<uint8_t> old(100, 0x55);
  FaultyOps counting;
  ASSERT_EQ(writeImage(dir / "count", raw, counting), std::nullopt);
  ASSERT_GT(counting.calls, 3);
  for (FaultyOps::Mode mode : {FaultyOps::Mode::FailAt, FaultyOps::Mode::CrashAt}) {
    for (int k = 1; k <= counting.calls; ++k) {
      ScratchDir here;
      const auto name = here / GetParam().name;
      here.write(GetParam().name, old);
      FaultyOps ops(mode, k, EIO);
      std::optional<std::string> result;
      try {
        result = writeImage(name, raw, ops);
      } catch (const Crash&) {
        const auto now = ScratchDir::read(name);
        EXPECT_TRUE(now == old || now == expected(raw)) << "crash at call " << k;
        continue;
      }
      // Past the rename the file has its new name whatever the directory's
      // flush says.
      const auto now = ScratchDir::read(name);
      if (result) {
        EXPECT_EQ(now, old) << "call " << k << ": " << *result;
        EXPECT_EQ(filesIn(here.path()).size(), 1u) << "call " << k;
      } else {
        EXPECT_EQ(now, expected(raw)) << "call " << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, NewImageFileTest,
                         ::testing::Values(Format{"disk.img", false}, Format{"disk.hfe", true}),
                         [](const auto& p) { return p.param.hfe ? "Hfe" : "Raw"; });

}  // namespace
}  // namespace tonarc::testing
