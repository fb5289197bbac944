#include <gtest/gtest.h>

#include <iterator>

#include "support/blank_disk_expectations.h"
#include "support/disk_builder.h"
#include "support/memory_blocks.h"
#include "support/scripted_prompts.h"
#include "volume/format_volume.h"

namespace tonarc::testing {
namespace {

struct Counted : FormatProgress {
  std::vector<int> done;
  void sectorsWritten(int n, int total) override {
    done.push_back(n);
    EXPECT_EQ(total, kFormatSectors);
  }
};

TEST(FormatVolume, WritesTheBlankCatalogueAndFlushes) {
  ScriptedPrompts prompts;
  MemoryVolume v(patternedDisk(), prompts);
  Counted progress;
  FormatResult result = formatVolume(*v, progress);
  EXPECT_TRUE(result.done());
  EXPECT_TRUE(result.diskChanged);
  expectBlankCatalogue(*v.disk, patternedDisk(), "format");
  EXPECT_EQ(v.blocks->writes, 11);  // a cylinder at a time up to the tone area
  EXPECT_EQ(v.blocks->flushes, 1);
  ASSERT_FALSE(progress.done.empty());
  EXPECT_EQ(progress.done.back(), kFormatSectors);
}

TEST(FormatVolume, TheKthWriteFailingStopsThereAndNamesItsSector) {
  // The first sector of each write, in order.
  const int firsts[] = {0, 18, 36, 54, 72, 90, 108, 126, 143, 135, 134};
  for (int k = 1; k <= static_cast<int>(std::size(firsts)); ++k) {
    ScriptedPrompts prompts;
    MemoryVolume v(patternedDisk(), prompts);
    v.blocks->failWrite(k);
    Counted progress;
    FormatResult result = formatVolume(*v, progress);
    EXPECT_FALSE(result.done()) << k;
    EXPECT_EQ(result.outcome.sector, firsts[k - 1]) << k;
    EXPECT_EQ(result.diskChanged, k > 1) << k;
    EXPECT_EQ(v.blocks->writes, k) << k;
    EXPECT_EQ(v.blocks->flushes, 0) << k;
    EXPECT_EQ(progress.done.size(), static_cast<size_t>(k - 1)) << k;
  }
}

}  // namespace
}  // namespace tonarc::testing
