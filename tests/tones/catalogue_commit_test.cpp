#include "tones/catalogue_commit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/catalogue_check.h"
#include "support/scripted_prompts.h"
#include "tones/tone_volumes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

std::vector<uint8_t> catalogueOf(const std::vector<uint8_t>& disk) {
  auto first = disk.begin() + sectors::kToneParameterArea * kSectorBytes;
  return {first, first + 9 * kSectorBytes};
}

// An image in memory whose flush fails: a file system that could not put
// the writes on its disk.
class FlushFails final : public BlockSource {
 public:
  explicit FlushFails(std::shared_ptr<std::vector<uint8_t>> disk) : blocks_(std::move(disk)) {}
  Medium medium() const override { return Medium::File; }
  std::string name() const override { return "flush-fails.img"; }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    return blocks_.read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    return blocks_.write(first, count, in);
  }
  BlockStatus flush() override { return BlockStatus::failed(diskstatus::kBadCrc, -1, ENOSPC); }

 private:
  MemoryBlocks blocks_;
};

void renameSlot0(Volume& volume, const char* name) {
  std::memcpy(volume.toneBlock(0), name, 8);
  volume.syncDirectoryEntry(0);
}

TEST(CatalogueCommit, ATonesAreaRefusedAfterItsDirectoryPutsTheOldCatalogueBack) {
  ScriptedPrompts prompts;
  DiskBuilder disk;
  disk.tone(0, "OLD", 0, 0, 2);
  MemoryVolume volume = openMemory(disk, prompts);
  const CatalogueCopy before = CatalogueCopy::of(*volume);
  renameSlot0(*volume, "NEW     ");
  volume.blocks->failWrite(2);
  SectorOutcome written = commitCatalogue(*volume, before);
  EXPECT_EQ(written, SectorOutcome::Failed);
  EXPECT_EQ(written.sector, sectors::kToneParameterArea);
  EXPECT_EQ(volume.blocks->writes, 4);  // directory, area, and both put back
  EXPECT_EQ(catalogueOf(*volume.disk), catalogueOf(disk.bytes()));
  EXPECT_EQ(bufferDifference(*volume, *volume.disk), "");
}

TEST(CatalogueCommit, AFlushThatFailsIsTheResultAndTheBuffersFollowTheDisk) {
  ScriptedPrompts prompts;
  DiskBuilder disk;
  disk.tone(0, "OLD", 0, 0, 2);
  auto bytes = std::make_shared<std::vector<uint8_t>>(disk.bytes());
  Volume volume(std::make_unique<FlushFails>(bytes), prompts);
  open(volume);
  const CatalogueCopy before = CatalogueCopy::of(volume);
  renameSlot0(volume, "NEW     ");
  SectorOutcome written = commitCatalogue(volume, before);
  EXPECT_FALSE(written.done());
  EXPECT_EQ(written.error, ENOSPC);
  EXPECT_EQ(bufferDifference(volume, *bytes), "");
}

TEST(CatalogueCommit, AFailedReadBackKeepsTheFallbackNeverZeros) {
  ScriptedPrompts prompts;
  DiskBuilder disk;
  disk.tone(0, "OLD", 0, 0, 2);
  MemoryVolume volume = openMemory(disk, prompts);
  const CatalogueCopy kept = CatalogueCopy::of(*volume);
  volume.blocks->failRead(1);
  volume.blocks->failWrite(1);
  renameSlot0(*volume, "NEW     ");
  SectorOutcome written = commitCatalogue(*volume, kept);
  EXPECT_EQ(written.sector, sectors::kToneDirectory);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(volume->toneBlock(0)), 3), "OLD");
  EXPECT_EQ(bufferDifference(*volume, disk.bytes()), "");
}

}  // namespace
}  // namespace tonarc::testing
