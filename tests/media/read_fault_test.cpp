// A read that the file system fails, on a raw and on an HFE image: the
// sector and the errno are said, the buffer holds nothing of another read,
// and a later read that succeeds gets the sector.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "media/files.h"
#include "media/hfe.h"
#include "media/hfe_file.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

std::vector<uint8_t> numbered() {
  std::vector<uint8_t> disk(geometry::kBytes);
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>(i / 512 + i % 7);
  return disk;
}

TEST(ImageReads, AFailedReadNamesItsSectorAndErrnoAndALaterOneSucceeds) {
  const std::vector<uint8_t> disk = numbered();
  struct Case {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<std::unique_ptr<BlockSource>(const std::filesystem::path&, FileOps&)> open;
  };
  const Case cases[] = {
      {"raw image", "DISK.IMG", disk,
       [](const std::filesystem::path& path, FileOps& ops) -> std::unique_ptr<BlockSource> {
         auto opened = ImageFile::open(path, ops);
         if (auto* file = std::get_if<ImageFile>(&opened)) {
           return std::make_unique<ImageFile>(std::move(*file));
         }
         return nullptr;
       }},
      {"HFE image", "DISK.HFE", hfe::encodeDisk(disk),
       [](const std::filesystem::path& path, FileOps& ops) -> std::unique_ptr<BlockSource> {
         auto opened = HfeFile::open(path, ops);
         if (auto* file = std::get_if<std::unique_ptr<HfeFile>>(&opened)) return std::move(*file);
         return nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    FaultyOps ops;
    std::unique_ptr<BlockSource> source = c.open(dir.write(c.name, c.bytes), ops);
    ASSERT_TRUE(source);
    std::vector<uint8_t> buffer(9 * 512, 0xAA);
    for (int error : {EIO, ENXIO}) {
      ops.failingReads = error;
      BlockStatus status = source->read(135, 9, buffer);
      EXPECT_FALSE(status.ok());
      EXPECT_EQ(status.error, error);
      EXPECT_EQ(status.sector, 135);
    }
    ops.failingReads = 0;
    ASSERT_TRUE(source->read(135, 9, buffer).ok());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), disk.begin() + 135 * 512));
  }
}

}  // namespace
}  // namespace tonarc::testing
