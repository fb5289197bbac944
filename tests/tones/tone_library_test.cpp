#include "tones/tone_library.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "support/disk_builder.h"
#include "media/diskette_blocks.h"
#include "media/files.h"
#include "support/fake_diskette.h"
#include "support/memory_blocks.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

using Answer = SectorPrompts::Answer;

std::array<uint8_t, kToneBlockBytes> toneBlock(int bank, int firstUnit, int unitCount,
                                               uint32_t start = 0, uint32_t end = 0) {
  std::array<uint8_t, kToneBlockBytes> block{};
  fillFreeSlotTemplate(block.data(), 0);
  block[tone::kSubtone] = 0;
  block[tone::kBank] = static_cast<uint8_t>(bank);
  block[tone::kFirstUnit] = static_cast<uint8_t>(firstUnit);
  block[tone::kUnitCount] = static_cast<uint8_t>(unitCount);
  writeSampleAddress(block.data(), tone::kStart, start);
  writeSampleAddress(block.data(), tone::kEnd, end);
  return block;
}

TEST(CopyPlan, FromTheToneAndTheMode) {
  struct Case {
    const char* what;
    std::array<uint8_t, kToneBlockBytes> block;
    CopyMode mode;
    CopyProblem problem;
    int firstUnit, skip, shift, unitCount;
    uint32_t firstSample, lastAddress;
  };
  const Case cases[] = {
      {"whole", toneBlock(1, 3, 2), CopyMode::Whole, CopyProblem::None, 3, 0, 0, 2, 0, 24575},
      {"part from 13000: the pair of sample 712 is 1068 bytes in", toneBlock(0, 2, 4, 13000, 30000),
       CopyMode::Part, CopyProblem::None, 3, 0, 1068, 2, 13000, 24575},
      {"part from 3072: one whole block skipped", toneBlock(0, 0, 2, 3072, 10000), CopyMode::Part,
       CopyProblem::None, 0, 1, 0, 1, 3072, 12287},
      {"part from an odd start begins at its pair", toneBlock(0, 0, 2, 13001, 13002),
       CopyMode::Part, CopyProblem::None, 1, 0, 1068, 1, 13000, 12287},
      {"whole area running past the bank", toneBlock(0, 16, 5), CopyMode::Whole,
       CopyProblem::None, 16, 0, 0, 2, 0, 24575},
      {"part running past the bank: only up to the bank's end", toneBlock(0, 16, 2, 13000, 43000),
       CopyMode::Part, CopyProblem::None, 17, 0, 1068, 1, 13000, 12288 - 712 - 1},
      {"part starting beyond the bank", toneBlock(1, 15, 3, 3 * 12288 + 100, 3 * 12288 + 200),
       CopyMode::Part, CopyProblem::NoSampleData, 18, 0, 150, 0, 0, 0},
      {"end equal to start", toneBlock(0, 0, 1, 500, 500), CopyMode::Part, CopyProblem::EmptyRange,
       0, 0, 0, 0, 0, 0},
      {"end below start", toneBlock(0, 0, 1, 500, 20), CopyMode::Part, CopyProblem::EmptyRange, 0,
       0, 0, 0, 0, 0},
      {"whole tone of no units", toneBlock(0, 4, 0), CopyMode::Whole, CopyProblem::NoSampleData, 4,
       0, 0, 0, 0, 0},
      {"a bank byte that names no bank", toneBlock(3, 0, 2), CopyMode::Whole,
       CopyProblem::NoSampleData, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CopyPlan plan = planCopy(toneRecordAt(c.block.data()), c.mode);
    EXPECT_EQ(plan.problem, c.problem) << c.what;
    EXPECT_EQ(plan.unitCount, c.unitCount) << c.what;
    if (c.problem == CopyProblem::EmptyRange) continue;
    EXPECT_EQ(plan.firstUnit, c.firstUnit) << c.what;
    EXPECT_EQ(plan.skip, c.skip) << c.what;
    EXPECT_EQ(plan.shift, c.shift) << c.what;
    if (c.problem != CopyProblem::None) continue;
    EXPECT_EQ(plan.firstSample, c.firstSample) << c.what;
    EXPECT_EQ(plan.lastAddress(), c.lastAddress) << c.what;
  }
}

// The source on the fake floppy, the target on an image file.
class ToneLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { image = dir / "TARGET.SDK"; }

  Volume& src() { return sourceVolume; }
  Volume& dst() { return *targetVolume; }

  void loadSource(DiskBuilder& disk) {
    floppy.disk = disk.bytes();
    load(src(), disk);
  }
  void loadTarget(DiskBuilder& disk) {
    disk.writeTo(image);
    auto opened = ImageFile::open(image);
    ASSERT_TRUE(std::holds_alternative<ImageFile>(opened));
    targetVolume = std::make_unique<Volume>(
        std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened))), prompts);
    load(dst(), disk);
  }
  static void load(Volume& d, DiskBuilder& disk) {
    std::memcpy(d.directoryBuffer.data(), disk.sector(sectors::kToneDirectory).data(), 512);
    std::memcpy(d.toneAreaBuffer.data(), disk.sector(sectors::kToneParameterArea).data(), 4096);
  }
  std::vector<uint8_t> targetBytes() {
    EXPECT_TRUE(targetVolume->flush().done());
    targetVolume.reset();
    return ScratchDir::read(image);
  }

  FakeDiskette floppy;
  ScriptedPrompts prompts;
  Volume sourceVolume{makeDisketteBlocks(floppy, "/dev/fd0"), prompts};
  MemoryVolume memoryTarget{{}, prompts};
  std::unique_ptr<Volume> targetVolume = std::move(memoryTarget.volume);
  ScratchDir dir;
  std::filesystem::path image;
};

TEST_F(ToneLibraryTest, AShiftedPartCopyMovesEverySampleFromItsPair) {
  DiskBuilder source;
  source.tone(4, "LONG", 1, 2, 5).addresses(4, 13000, 13000 + 2 * 12288 + 5, 20000)
      .fillSamples(1, 0, 18, 1);
  DiskBuilder target;
  target.fillSamples(0, 0, 18, 2);
  loadSource(source);
  loadTarget(target);

  CopyPlan plan = planCopy(src().tone(4), CopyMode::Part);
  ASSERT_EQ(plan.unitCount, 3);
  CopyTarget to{0, 0, 5};
  ASSERT_TRUE(copySampleBlocks(src(), dst(), plan, to).done());
  EXPECT_EQ(floppy.reads, 4 * 3 + 1);

  auto out = targetBytes();
  const int from = (2 + 1) * 12288 + 712;  // bank B sample of the tone's sample 13000
  for (int k = 0; k < 3 * 12288; ++k) {
    ASSERT_EQ(sampleWord(out, 0, 5 * 12288 + k), samplePattern(1, from + k)) << "sample " << k;
  }
  // Around the copy the target keeps its own samples.
  EXPECT_EQ(sampleWord(out, 0, 5 * 12288 - 1), samplePattern(2, 5 * 12288 - 1));
  EXPECT_EQ(sampleWord(out, 0, 8 * 12288), samplePattern(2, 8 * 12288));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 144 * 512),
            std::vector<uint8_t>(target.bytes().begin(), target.bytes().begin() + 144 * 512));
}

TEST_F(ToneLibraryTest, APartCopyReadsNothingPastTheBanksEnd) {
  DiskBuilder source;
  // Bank A's last unit; right after it lies bank B, whose samples must not come over.
  source.tone(0, "EDGE", 0, 17, 1).addresses(0, 3000, 12000, 3000).fillSamples(0, 0, 18, 3)
      .fillSamples(1, 0, 18, 4);
  DiskBuilder target;
  loadSource(source);
  loadTarget(target);
  CopyPlan plan = planCopy(src().tone(0), CopyMode::Part);
  ASSERT_EQ(plan.unitCount, 1);
  ASSERT_EQ(plan.shift, 3 * 1500 % 4608);
  ASSERT_TRUE(copySampleBlocks(src(), dst(), plan, {0, 1, 0}).done());
  for (const auto& access : floppy.log) {
    int logical = (access.at.cylinder * 2 + access.at.head) * 9 + access.at.sector - 1;
    EXPECT_LT(logical, sectors::kBankB) << "read past bank A";
  }
  auto out = targetBytes();
  const int inBank = 12288 - 3000;
  for (int k = 0; k < 12288; ++k) {
    uint16_t want = k < inBank ? samplePattern(3, 17 * 12288 + 3000 + k) : 0;
    ASSERT_EQ(sampleWord(out, 1, k), want) << "sample " << k;
  }
}

TEST_F(ToneLibraryTest, ACancelledPromptStopsTheCopy) {
  DiskBuilder source;
  source.tone(0, "T", 0, 0, 2).fillSamples(0, 0, 2, 5);
  DiskBuilder target;
  loadSource(source);
  loadTarget(target);
  CopyPlan plan = planCopy(src().tone(0), CopyMode::Whole);
  floppy.reads = 0;
  floppy.failNext(diskstatus::kOk, 2);
  floppy.failNext(diskstatus::kTimeout, 5);  // the third block: no disk, and the user cancels
  prompts.answer({Answer::Right});
  BlockMoveResult moved = copySampleBlocks(src(), dst(), plan, {0, 0, 0});
  EXPECT_EQ(moved.outcome, SectorOutcome::NotReadyCancelled);
  EXPECT_EQ(floppy.reads, 2 + 5);
  auto out = targetBytes();
  EXPECT_EQ(sampleWord(out, 0, 3072), samplePattern(5, 3072));
  EXPECT_EQ(sampleWord(out, 0, 2 * 3072), 0);  // the third block was never written
}

TEST_F(ToneLibraryTest, APartCopyCountsItsAddressesFromTheFirstSampleCopied) {
  struct Case {
    const char* what;
    uint32_t start, end, loop;
    int cutTo;  // 0: no cut
    uint32_t wantStart, wantEnd, wantLoop;
  };
  const Case cases[] = {
      {"start 13000", 13000, 20000, 15000, 0, 0, 7000, 2000},
      {"an odd start keeps its sample", 13001, 20001, 15001, 0, 1, 7001, 2001},
      {"a loop before the start", 13000, 20000, 100, 0, 0, 7000, 0},
      {"a range of whole units ends in its last slot", 0, 12288, 0, 0, 0, 12287, 0},
      {"a cut limits end and loop", 0, 30000, 28000, 1, 0, 12287, 12287},
  };
  for (const Case& c : cases) {
    DiskBuilder source;
    source.tone(0, "P", 0, 0, 3).addresses(0, c.start, c.end, c.loop);
    DiskBuilder target;
    loadSource(source);
    load(dst(), target);
    CopyPlan plan = planCopy(src().tone(0), CopyMode::Part);
    if (c.cutTo) plan.unitCount = c.cutTo;
    EXPECT_EQ(placeCopiedTone(src(), 0, dst(), plan, {6, 1, 2}), 0) << c.what;
    const uint8_t* b = dst().toneBlock(6);
    EXPECT_EQ(readSampleAddress(b, tone::kStart), c.wantStart) << c.what;
    EXPECT_EQ(readSampleAddress(b, tone::kEnd), c.wantEnd) << c.what;
    EXPECT_EQ(readSampleAddress(b, tone::kLoop), c.wantLoop) << c.what;
    EXPECT_EQ(b[tone::kMainTone], 6) << c.what;
    EXPECT_EQ(b[tone::kSubtone], 0) << c.what;
    EXPECT_EQ(b[tone::kBank], 1) << c.what;
    EXPECT_EQ(b[tone::kFirstUnit], 2) << c.what;
    EXPECT_EQ(b[tone::kUnitCount], plan.unitCount) << c.what;
    EXPECT_EQ(std::memcmp(dst().directoryEntry(6), b, 16), 0) << c.what;
  }
}

TEST_F(ToneLibraryTest, ACutWholeCopyLimitsItsSubtonesToo) {
  DiskBuilder source;
  source.tone(2, "MAIN", 0, 0, 3).addresses(2, 0, 36000, 30000)
      .tone(5, "EARLY", 0, 0, 3, 2).addresses(5, 100, 9000, 200)
      .tone(9, "LATE", 0, 0, 3, 2).addresses(9, 26000, 36000, 27000);
  DiskBuilder target;
  target.tone(0, "BUSY", 0, 0, 1);
  loadSource(source);
  load(dst(), target);
  CopyPlan plan = planCopy(src().tone(2), CopyMode::Whole);
  plan.unitCount = 2;  // the Cut
  EXPECT_EQ(placeCopiedTone(src(), 2, dst(), plan, {4, 0, 1}), 2);
  Volume& t = dst();
  EXPECT_EQ(readSampleAddress(t.toneBlock(4), tone::kEnd), 24575u);
  EXPECT_EQ(readSampleAddress(t.toneBlock(4), tone::kLoop), 24575u);
  // Subtones go to the lowest free slots: 1 and 2.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.toneBlock(1)), 5), "EARLY");
  EXPECT_EQ(readSampleAddress(t.toneBlock(1), tone::kStart), 100u);
  EXPECT_EQ(readSampleAddress(t.toneBlock(1), tone::kEnd), 9000u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.toneBlock(2)), 4), "LATE");
  EXPECT_EQ(readSampleAddress(t.toneBlock(2), tone::kStart), 24575u);
  EXPECT_EQ(readSampleAddress(t.toneBlock(2), tone::kEnd), 24575u);
  EXPECT_EQ(readSampleAddress(t.toneBlock(2), tone::kLoop), 24575u);
  for (int slot : {1, 2}) {
    const uint8_t* b = t.toneBlock(slot);
    EXPECT_EQ(b[tone::kMainTone], 4);
    EXPECT_EQ(b[tone::kSubtone], 1);
    EXPECT_EQ(b[tone::kFirstUnit], 1);
    EXPECT_EQ(b[tone::kUnitCount], 2);
  }
}

TEST_F(ToneLibraryTest, SubtonesStopWhenTheTargetHasNoFreeSlotLeft) {
  DiskBuilder source;
  source.tone(0, "MAIN", 0, 0, 1).tone(1, "S1", 0, 0, 1, 0).tone(2, "S2", 0, 0, 1, 0);
  DiskBuilder target;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    if (slot != 7 && slot != 20) target.tone(slot, "FULL", 1, 0, 1);
  }
  loadSource(source);
  load(dst(), target);
  CopyPlan plan = planCopy(src().tone(0), CopyMode::Whole);
  EXPECT_EQ(placeCopiedTone(src(), 0, dst(), plan, {7, 0, 0}), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst().toneBlock(20)), 2), "S1");
}

class CountingNotices : public CompactionNotices {
 public:
  void movingToneData() override { ++moves; }
  int moves = 0;
};

int logicalOf(const FakeDiskette::Access& a) {
  return (a.at.cylinder * 2 + a.at.head) * 9 + a.at.sector - 1;
}

TEST_F(ToneLibraryTest, CompactionEndsOnAnyCatalogueAndStaysInItsBank) {
  struct Case {
    const char* what;
    std::function<void(DiskBuilder&)> build;
    int deleted;
    int bank;
  };
  const Case cases[] = {
      {"two main tones claim the same units",
       [](DiskBuilder& d) { d.tone(0, "DEL", 0, 0, 2).tone(1, "X", 0, 2, 2).tone(2, "Y", 0, 2, 3); },
       0, 0},
      {"main tones of no units at the unit that follows",
       [](DiskBuilder& d) {
         d.tone(0, "DEL", 0, 0, 2).tone(1, "Z1", 0, 2, 0).tone(2, "Z2", 0, 2, 0).tone(3, "N", 0, 2, 1);
       },
       0, 0},
      {"a tone claiming units past the bank",
       [](DiskBuilder& d) { d.tone(0, "DEL", 0, 10, 5).tone(1, "BIG", 0, 15, 9); }, 0, 0},
      {"a tone past the bank in bank B, before the end of the disk",
       [](DiskBuilder& d) { d.tone(0, "DEL", 1, 14, 2).tone(1, "OFF", 1, 16, 200); }, 0, 1},
      {"a tone whose area starts past the bank",
       [](DiskBuilder& d) { d.tone(0, "DEL", 0, 17, 3).tone(1, "FAR", 0, 20, 3); }, 0, 0},
      {"a deleted tone of no units before another",
       [](DiskBuilder& d) { d.tone(0, "DEL", 0, 3, 0).tone(1, "Z", 0, 3, 0).tone(2, "N", 0, 0, 3); },
       0, 0},
      {"a bank byte that names no bank",
       [](DiskBuilder& d) { d.tone(0, "DEL", 3, 0, 2).tone(1, "X", 3, 2, 1); }, 0, 3},
      {"units summing past 255",
       [](DiskBuilder& d) { d.tone(0, "DEL", 1, 150, 100).tone(1, "WRAP", 1, 250, 10); }, 0, 1},
  };
  for (const Case& c : cases) {
    DiskBuilder disk;
    c.build(disk);
    loadSource(disk);
    floppy.log.clear();
    CountingNotices notices;
    deleteToneSlot(src(), c.deleted, notices);
    EXPECT_LE(notices.moves, kToneSlots) << c.what;
    int bankStart = firstSectorOfUnit(c.bank, 0), bankEnd = firstSectorOfUnit(c.bank, 18);
    for (const auto& access : floppy.log) {
      int l = logicalOf(access);
      EXPECT_TRUE(l >= bankStart && l + access.count <= bankEnd) << c.what << ": sector " << l;
    }
    EXPECT_EQ(src().toneBlock(c.deleted)[tone::kBank], tone::kFreeBank) << c.what;
  }
}

TEST_F(ToneLibraryTest, AStoppedCompactionLeavesACatalogueThatMatchesTheBlocksMoved) {
  // DEL (1 unit) below MOVE (1 unit) below LAST (1 unit); each unit is 4 blocks.
  struct Case {
    const char* what;
    int failingRead;   // the n-th floppy read from the start fails (0: none)
    int failingWrite;  // the n-th floppy write fails (0: none)
    uint8_t status;
    Answer answer;
    bool done;
    int movedTones;
    int zeroBlocks;
  };
  const Case cases[] = {
      {"no disk at MOVE's second read: Cancel", 2, 0, diskstatus::kTimeout, Answer::Right, false, 0, 0},
      {"no disk at LAST's first read: Cancel", 5, 0, diskstatus::kTimeout, Answer::Right, false, 1, 0},
      {"a bad sector at a write, ignored: the move stops all the same", 0, 3, diskstatus::kBadCrc,
       Answer::Right, false, 0, 0},
      {"a bad sector at a read, ignored: zeros move", 3, 0, diskstatus::kBadCrc, Answer::Right, true, 2, 1},
  };
  for (const Case& c : cases) {
    DiskBuilder disk;
    disk.tone(0, "DEL", 0, 0, 1).tone(1, "MOVE", 0, 1, 1).tone(2, "LAST", 0, 2, 1)
        .fillSamples(0, 0, 3, 6);
    loadSource(disk);
    floppy.clearScript();
    // Each block is one read (9 sectors in one track) and one write.
    int before = c.failingRead ? c.failingRead - 1 + (c.failingRead - 1) : 2 * (c.failingWrite - 1) + 1;
    floppy.failNext(diskstatus::kOk, before);
    floppy.failNext(c.status, 5);
    prompts.answer({c.answer});
    CountingNotices notices;
    DeleteResult result = deleteToneSlot(src(), 0, notices);
    EXPECT_EQ(result.done(), c.done) << c.what;
    EXPECT_EQ(result.movedTones, c.movedTones) << c.what;
    EXPECT_EQ(result.move.zeroBlocks, c.zeroBlocks) << c.what;
    EXPECT_EQ(result.slotKept, !c.done) << c.what;
    // The bank stays packed: the tones' units follow each other from 0.
    MemoryCount count = countUnits(src().directoryBuffer);
    int extent = 0;
    for (int slot = 0; slot < kToneSlots; ++slot) {
      const uint8_t* b = src().toneBlock(slot);
      if (b[tone::kBank] != 0 || b[tone::kSubtone] != 0) continue;
      extent = std::max(extent, b[tone::kFirstUnit] + b[tone::kUnitCount]);
    }
    EXPECT_EQ(count.usedA, extent) << c.what;
    if (!c.done) {
      // Moved tones stand where their samples now are; the others where they were.
      EXPECT_EQ(src().toneBlock(1)[tone::kFirstUnit], c.movedTones >= 1 ? 0 : 1) << c.what;
      EXPECT_EQ(src().toneBlock(2)[tone::kFirstUnit], 2) << c.what;
      if (c.movedTones >= 1) {
        for (int k = 0; k < 12288; k += 97) {
          ASSERT_EQ(sampleWord(floppy.disk, 0, k), samplePattern(6, 12288 + k)) << c.what;
        }
      }
    } else {
      EXPECT_EQ(src().toneBlock(0)[tone::kBank], tone::kFreeBank);
      EXPECT_EQ(src().toneBlock(2)[tone::kFirstUnit], 1);
    }
    EXPECT_TRUE(prompts.allAnswered()) << c.what;
  }
}

}  // namespace
}  // namespace tonarc::testing
