#include "tones/copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/catalogue_check.h"
#include "support/fault_injection.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "tones/tone_volumes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

using Status = CopyReport::Status;
using Answer = SectorPrompts::Answer;

// MAIN (bank B, units 2-4) with subtone SUB; the target holds one tone.
DiskBuilder sourceDisk() {
  DiskBuilder disk;
  disk.tone(0, "FIRST", 1, 0, 2)
      .tone(3, "MAIN", 1, 2, 3)
      .addresses(3, 100, 30000, 2000)
      .tone(7, "SUB", 1, 2, 3, 3)
      .addresses(7, 12288, 20000, 12288)
      .fillSamples(1, 0, 18, 3);
  return disk;
}

DiskBuilder targetDisk() {
  DiskBuilder disk;
  disk.tone(0, "THERE", 0, 0, 4).fillSamples(0, 0, 18, 4);
  return disk;
}

TEST(ToneCopyOperation, AWholeToneWithItsSubtoneIntoTheFirstFreeUnits) {
  ScriptedPrompts prompts;
  DiskBuilder from = sourceDisk(), to = targetDisk();
  MemoryVolume source = openMemory(from, prompts);
  MemoryVolume target = openMemory(to, prompts);
  ScriptedCopy questions;
  CopyReport report = copyToneSlot(*source, 3, *target, 5, questions);
  ASSERT_EQ(report.status, Status::Copied);
  EXPECT_EQ(questions.log, (std::vector<std::string>{"extent?", "bank?", "copying"}));
  EXPECT_EQ(report.mode, CopyMode::Whole);
  EXPECT_EQ(report.target.bank, 0);
  EXPECT_EQ(report.target.unit, 4);
  EXPECT_EQ(report.subtonesPlaced, 1);
  EXPECT_EQ(source.blocks->writes, 0);
  EXPECT_EQ(target.blocks->writes, 12 + 2);
  EXPECT_EQ(target.blocks->flushes, 1);

  const std::vector<uint8_t>& out = *target.disk;
  for (int k = 0; k < 3 * 12288; k += 7) {
    ASSERT_EQ(sampleWord(out, 0, 4 * 12288 + k), samplePattern(3, 2 * 12288 + k)) << k;
  }
  EXPECT_EQ(sampleWord(out, 0, 7 * 12288), samplePattern(4, 7 * 12288));
  const uint8_t* main = target->toneBlock(5);
  EXPECT_EQ(main[tone::kFirstUnit], 4);
  EXPECT_EQ(main[tone::kUnitCount], 3);
  const uint8_t* sub = target->toneBlock(1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sub), 3), "SUB");
  EXPECT_EQ(sub[tone::kMainTone], 5);
  EXPECT_EQ(catalogueProblems(out), "");
  EXPECT_EQ(bufferDifference(*target, out), "");
}

TEST(ToneCopyOperation, AskedAndToldInOrder) {
  struct Case {
    const char* what;
    int slot;  // in the source
    std::function<void(DiskBuilder& target)> build;
    std::function<void(ScriptedCopy&)> script;
    std::vector<std::string> log;
    Status status;
    CopyQuestion at;
  };
  const Case cases[] = {
      {"a subtone brings its range without the question",
       7,
       [](DiskBuilder&) {},
       [](ScriptedCopy&) {},
       {"bank?", "copying"},
       Status::Copied,
       CopyQuestion::None},
      {"Tone brings the range",
       3,
       [](DiskBuilder&) {},
       [](ScriptedCopy& q) { q.extent = ExtentChoice::ThisTone; },
       {"extent?", "bank?", "copying"},
       Status::Copied,
       CopyQuestion::None},
      {"bank A full: B unasked",
       3,
       [](DiskBuilder& t) { t.tone(1, "FULL", 0, 4, 14); },
       [](ScriptedCopy&) {},
       {"extent?", "copying"},
       Status::Copied,
       CopyQuestion::None},
      {"too big: Cut",
       3,
       [](DiskBuilder& t) { t.tone(1, "MOST", 0, 4, 13).tone(2, "B", 1, 0, 18); },
       [](ScriptedCopy&) {},
       {"extent?", "cut 3 to 1?", "copying"},
       Status::Copied,
       CopyQuestion::None},
      {"Cancel at the extent",
       3,
       [](DiskBuilder&) {},
       [](ScriptedCopy& q) { q.extent = ExtentChoice::Cancel; },
       {"extent?"},
       Status::Cancelled,
       CopyQuestion::Extent},
      {"Cancel at the bank",
       3,
       [](DiskBuilder&) {},
       [](ScriptedCopy& q) { q.bank = BankChoice::Cancel; },
       {"extent?", "bank?"},
       Status::Cancelled,
       CopyQuestion::Bank},
      {"Cancel at the cut",
       3,
       [](DiskBuilder& t) { t.tone(1, "MOST", 0, 4, 13).tone(2, "B", 1, 0, 18); },
       [](ScriptedCopy& q) { q.cut = CutChoice::Cancel; },
       {"extent?", "cut 3 to 1?"},
       Status::Cancelled,
       CopyQuestion::Cut},
      {"a free source slot",
       4,
       [](DiskBuilder&) {},
       [](ScriptedCopy&) {},
       {},
       Status::NoTone,
       CopyQuestion::None},
      {"a target slot that holds a tone",
       3,
       [](DiskBuilder& t) { t.tone(5, "BUSY", 1, 0, 1); },
       [](ScriptedCopy&) {},
       {"extent?"},
       Status::TargetSlotNotFree,
       CopyQuestion::None},
      {"a target that is no sound disk",
       3,
       [](DiskBuilder& t) { t.header("W-30    ", "W-30  Song Data Disk           "); },
       [](ScriptedCopy&) {},
       {"extent?"},
       Status::NotSoundDisk,
       CopyQuestion::None},
      {"both target banks full",
       3,
       [](DiskBuilder& t) { t.tone(1, "A", 0, 4, 14).tone(2, "B", 1, 0, 18); },
       [](ScriptedCopy&) {},
       {"extent?"},
       Status::MemoryFull,
       CopyQuestion::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    DiskBuilder from = sourceDisk(), to = targetDisk();
    c.build(to);
    MemoryVolume source = openMemory(from, prompts);
    MemoryVolume target = openMemory(to, prompts);
    ScriptedCopy questions;
    c.script(questions);
    CopyReport report = copyToneSlot(*source, c.slot, *target, 5, questions);
    EXPECT_EQ(questions.log, c.log);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.cancelledAt, c.at);
    if (!report.done()) {
      EXPECT_EQ(target.blocks->writes, 0);
    }
    EXPECT_EQ(catalogueProblems(*target.disk), "");
  }
}

TEST(ToneCopyOperation, RangesThatHoldNoSamplesAreRefused) {
  ScriptedPrompts prompts;
  DiskBuilder from;
  from.tone(0, "EMPTY", 0, 0, 3).addresses(0, 9000, 9000, 0).tone(1, "OFF", 0, 18, 2);
  DiskBuilder to;
  MemoryVolume source = openMemory(from, prompts);
  MemoryVolume target = openMemory(to, prompts);
  ScriptedCopy questions;
  questions.extent = ExtentChoice::ThisTone;
  EXPECT_EQ(copyToneSlot(*source, 0, *target, 0, questions).status, Status::EmptyRange);
  questions.extent = ExtentChoice::All;
  EXPECT_EQ(copyToneSlot(*source, 1, *target, 0, questions).status, Status::NoSampleData);
  EXPECT_EQ(target.blocks->writes, 0);
}

// From the floppy: a bad sector ignored at the second block copies it as
// silence and says so; Esc at the next one stops the copy with the target's
// catalogue untouched.
TEST(ToneCopyOperation, FromTheFloppyAnIgnoredBlockIsSilenceAndEscStops) {
  ScriptedPrompts prompts;
  DiskBuilder from = sourceDisk(), to = targetDisk();
  FloppyVolume source(from, prompts);
  MemoryVolume target = openMemory(to, prompts);
  ScriptedCopy questions;
  source.floppy.failNext(diskstatus::kOk);
  source.floppy.failNext(diskstatus::kBadCrc, 5);
  prompts.answer({Answer::Right});
  CopyReport report = copyToneSlot(*source, 3, *target, 5, questions);
  ASSERT_EQ(report.status, Status::Copied);
  EXPECT_EQ(report.zeroBlocks, 1);
  for (int k = 3072; k < 2 * 3072; ++k)
    ASSERT_EQ(sampleWord(*target.disk, 0, 4 * 12288 + k), 0) << k;
  EXPECT_EQ(sampleWord(*target.disk, 0, 4 * 12288), samplePattern(3, 2 * 12288));

  DiskBuilder fresh = targetDisk();
  MemoryVolume other = openMemory(fresh, prompts);
  source.floppy.failNext(diskstatus::kBadCrc, 5);
  prompts.answer({Answer::Escape});
  report = copyToneSlot(*source, 3, *other, 5, questions);
  EXPECT_EQ(report.status, Status::SamplesFailed);
  EXPECT_EQ(report.outcome, SectorOutcome::BadSectorEscaped);
  EXPECT_EQ(report.outcome.sector, firstSectorOfUnit(1, 2));
  EXPECT_EQ(other.blocks->writes, 0);
  EXPECT_EQ(bufferDifference(*other, fresh.bytes()), "");
  EXPECT_TRUE(prompts.allAnswered());
}

// A part copy from start 13000: 8 blocks written, 9 read, as each target
// block joins two source blocks. Each read of the source and each write of
// the target fails in turn.
TEST(ToneCopyOperation, EveryFailingTransferStopsTheCopyAndLeavesTheTargetReadable) {
  ScriptedPrompts prompts;
  DiskBuilder from;
  from.tone(2, "PART", 0, 1, 4)
      .addresses(2, 13000, 33000, 14000)
      .tone(3, "SUB", 0, 1, 4, 2)
      .fillSamples(0, 0, 18, 5);
  DiskBuilder to = targetDisk();
  to.tone(1, "SUB", 0, 0, 4, 0);
  ASSERT_EQ(catalogueProblems(to.bytes()), "");
  auto run = [&](MemoryVolume& source, MemoryVolume& target) {
    ScriptedCopy questions;
    questions.extent = ExtentChoice::ThisTone;
    questions.bank = BankChoice::B;
    return copyToneSlot(*source, 2, *target, 6, questions);
  };
  MemoryVolume cleanSource = openMemory(from, prompts);
  MemoryVolume cleanTarget = openMemory(to, prompts);
  ASSERT_EQ(run(cleanSource, cleanTarget).status, Status::Copied);
  const TransferCount count{cleanSource.blocks->reads, cleanTarget.blocks->writes};
  ASSERT_EQ(count.reads, 9);
  ASSERT_EQ(count.writes, 8 + 2);

  for (const Fault& fault : everyFault(count)) {
    SCOPED_TRACE(fault.label());
    MemoryVolume source = openMemory(from, prompts);
    MemoryVolume target = openMemory(to, prompts);
    fault.injectInto(fault.transfer == Fault::Transfer::Read ? *source.blocks : *target.blocks);
    CopyReport report = run(source, target);
    EXPECT_FALSE(report.done());
    const bool catalogue = fault.transfer == Fault::Transfer::Write && fault.k > 8;
    EXPECT_EQ(report.status, catalogue ? Status::CatalogueFailed : Status::SamplesFailed);
    expectNamesSector(report.outcome);
    EXPECT_EQ(std::memcmp(target.disk->data() + 135 * 512, to.bytes().data() + 135 * 512, 9 * 512),
              0);
    EXPECT_EQ(catalogueProblems(*target.disk), "");
    EXPECT_EQ(bufferDifference(*target, *target.disk), "");
    EXPECT_EQ(*source.disk, from.bytes());
  }
}

}  // namespace
}  // namespace tonarc::testing
