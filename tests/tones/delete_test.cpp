#include "tones/delete.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/catalogue_check.h"
#include "support/fault_injection.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "tones/tone_volumes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

using Status = DeleteReport::Status;
using Answer = SectorPrompts::Answer;

// Bank A: DEL (unit 0) with subtone DSUB, MOVE (units 1-2) with subtone
// MSUB, LAST (unit 3); bank B: STAY.
DiskBuilder compactionDisk() {
  DiskBuilder disk;
  disk.tone(0, "DEL", 0, 0, 1)
      .tone(4, "DSUB", 0, 0, 1, 0)
      .tone(1, "MOVE", 0, 1, 2)
      .tone(5, "MSUB", 0, 1, 2, 1)
      .tone(2, "LAST", 0, 3, 1)
      .tone(3, "STAY", 1, 0, 2)
      .fillSamples(0, 0, 18, 1)
      .fillSamples(1, 0, 18, 2);
  return disk;
}

bool isFreeSlot(const Volume& volume, int slot) {
  std::array<uint8_t, kToneBlockBytes> free{};
  fillFreeSlotTemplate(free.data(), slot);
  return std::memcmp(volume.toneBlock(slot), free.data(), kToneBlockBytes) == 0;
}

TEST(ToneDeleteOperation, AMainToneGoesWithItsSubtonesAndTheBankIsPackedAgain) {
  ScriptedPrompts prompts;
  DiskBuilder disk = compactionDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedDelete questions;
  DeleteReport report = deleteToneWithCompaction(*volume, 0, questions);
  ASSERT_EQ(report.status, Status::Deleted);
  EXPECT_EQ(questions.log, (std::vector<std::string>{"delete 1?", "moving", "moving"}));
  EXPECT_EQ(report.freedUnits, 1);
  EXPECT_EQ(report.movedTones, 2);
  EXPECT_EQ(report.zeroBlocks, 0);
  EXPECT_EQ(volume.blocks->reads, 12);
  EXPECT_EQ(volume.blocks->writes, 12 + 2);
  EXPECT_EQ(volume.blocks->flushes, 1);
  EXPECT_TRUE(isFreeSlot(*volume, 0));
  EXPECT_TRUE(isFreeSlot(*volume, 4));
  EXPECT_EQ(volume->toneBlock(1)[tone::kFirstUnit], 0);
  EXPECT_EQ(volume->toneBlock(5)[tone::kFirstUnit], 0);
  EXPECT_EQ(volume->toneBlock(2)[tone::kFirstUnit], 2);
  for (int k = 0; k < 3 * 12288; k += 11) {
    ASSERT_EQ(sampleWord(*volume.disk, 0, k), samplePattern(1, 12288 + k)) << k;
  }
  EXPECT_EQ(catalogueProblems(*volume.disk), "");
  EXPECT_EQ(bufferDifference(*volume, *volume.disk), "");
}

TEST(ToneDeleteOperation, WhatIsAskedAndWhatIsWritten) {
  struct Case {
    const char* what;
    int slot;
    DeleteChoice answer;
    Status status;
    std::vector<std::string> log;
    int writes;
  };
  const Case cases[] = {
      {"Keep", 1, DeleteChoice::Keep, Status::Kept, {"delete 2?"}, 0},
      {"a subtone alone: no data moves",
       5,
       DeleteChoice::Delete,
       Status::Deleted,
       {"delete 6?"},
       2},
      {"the last tone of its bank: no data moves",
       2,
       DeleteChoice::Delete,
       Status::Deleted,
       {"delete 3?"},
       2},
      {"a tone of no units goes unasked", 6, DeleteChoice::Keep, Status::Deleted, {}, 2},
      {"a free slot", 7, DeleteChoice::Delete, Status::NoTone, {}, 0},
      {"a slot off the list", -1, DeleteChoice::Delete, Status::NoTone, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    DiskBuilder disk = compactionDisk();
    disk.tone(6, "NOUNITS", 1, 2, 0);
    MemoryVolume volume = openMemory(disk, prompts);
    ScriptedDelete questions;
    questions.answer = c.answer;
    DeleteReport report = deleteToneWithCompaction(*volume, c.slot, questions);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(questions.log, c.log);
    EXPECT_EQ(volume.blocks->writes, c.writes);
    EXPECT_EQ(volume.blocks->reads, 0);
    EXPECT_EQ(catalogueProblems(*volume.disk), "");
    if (c.slot == 6) {
      // Only the bank byte: the name stays.
      EXPECT_EQ(volume->toneBlock(6)[tone::kBank], tone::kFreeBank);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(volume->toneBlock(6)), 7), "NOUNITS");
    }
  }
}

// On the floppy: no disk at LAST's move, Cancel. The compaction stops after
// MOVE with the catalogue written to match: DEL still covers the gap, now
// above MOVE, and its subtone follows it.
TEST(ToneDeleteOperation, OnTheFloppyACancelStopsTheCompactionWithACatalogueThatMatches) {
  ScriptedPrompts prompts;
  DiskBuilder disk = compactionDisk();
  FloppyVolume volume(disk, prompts);
  volume.floppy.failNext(diskstatus::kOk, 16);  // MOVE: 8 reads and 8 writes
  volume.floppy.failNext(diskstatus::kTimeout, 5);
  prompts.answer({Answer::Right});
  ScriptedDelete questions;
  DeleteReport report = deleteToneWithCompaction(*volume, 0, questions);
  EXPECT_EQ(report.status, Status::CompactionStopped);
  EXPECT_EQ(report.outcome, SectorOutcome::NotReadyCancelled);
  EXPECT_EQ(report.movedTones, 1);
  EXPECT_EQ(volume->toneBlock(1)[tone::kFirstUnit], 0);
  EXPECT_EQ(volume->toneBlock(0)[tone::kFirstUnit], 2);
  EXPECT_EQ(volume->toneBlock(4)[tone::kFirstUnit], 2);
  EXPECT_EQ(volume->toneBlock(2)[tone::kFirstUnit], 3);
  EXPECT_EQ(catalogueProblems(volume.floppy.disk), "");
  EXPECT_EQ(bufferDifference(*volume, volume.floppy.disk), "");
  EXPECT_TRUE(prompts.allAnswered());

  // A second delete of the slot finishes the work.
  report = deleteToneWithCompaction(*volume, 0, questions);
  ASSERT_EQ(report.status, Status::Deleted);
  EXPECT_EQ(volume->toneBlock(2)[tone::kFirstUnit], 2);
  EXPECT_TRUE(isFreeSlot(*volume, 0));
  EXPECT_TRUE(isFreeSlot(*volume, 4));
  EXPECT_EQ(catalogueProblems(volume.floppy.disk), "");
}

// DEL's compaction reads and writes MOVE's 8 blocks and LAST's 4, then the
// catalogue. Each transfer fails in turn.
TEST(ToneDeleteOperation, EveryFailingTransferStopsTheDeleteAndLeavesAPackedBank) {
  ScriptedPrompts prompts;
  DiskBuilder disk = compactionDisk();
  ASSERT_EQ(catalogueProblems(disk.bytes()), "");
  MemoryVolume clean = openMemory(disk, prompts);
  ScriptedDelete questions;
  ASSERT_EQ(deleteToneWithCompaction(*clean, 0, questions).status, Status::Deleted);
  const TransferCount count = transfersOf(*clean.blocks);
  ASSERT_EQ(count.reads, 12);
  ASSERT_EQ(count.writes, 12 + 2);

  for (const Fault& fault : everyFault(count)) {
    SCOPED_TRACE(fault.label());
    MemoryVolume volume = openMemory(disk, prompts);
    fault.injectInto(*volume.blocks);
    DeleteReport report = deleteToneWithCompaction(*volume, 0, questions);
    EXPECT_FALSE(report.done());
    const bool catalogue = fault.transfer == Fault::Transfer::Write && fault.k > 12;
    EXPECT_EQ(report.status, catalogue ? Status::CatalogueFailed : Status::CompactionStopped);
    expectNamesSector(report.outcome);
    EXPECT_EQ(catalogueProblems(*volume.disk), "");
    EXPECT_EQ(bufferDifference(*volume, *volume.disk), "");
    // The tone is not deleted yet: its slot still holds it.
    EXPECT_EQ(volume->toneBlock(0)[tone::kBank], 0);
  }
}

}  // namespace
}  // namespace tonarc::testing
