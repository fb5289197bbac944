#include "tones/dump.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "support/wave_bytes.h"
#include "tones/tone_volumes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;
using Status = DumpReport::Status;
using Answer = SectorPrompts::Answer;

TEST(DumpOperation, BothBanksBlockByBlockBehindAWaveHeader) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  DiskBuilder disk;
  disk.noisySamples(6);
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedDump questions;
  DumpReport report = dumpBanks(*volume, dir / "repair.wav", questions);
  ASSERT_EQ(report.status, Status::Written);
  EXPECT_EQ(questions.blocksRead, kDumpBlocks);
  EXPECT_EQ(questions.asked, 0);
  EXPECT_EQ(volume.blocks->reads, kDumpBlocks);
  auto file = ScratchDir::read(dir / "repair.wav");
  ASSERT_EQ(file.size(), 44u + 884736);
  EXPECT_EQ(get32(file, 24), kDumpRate);
  EXPECT_EQ(get32(file, 40), 884736u);
  for (uint32_t a = 0; a < 18 * 12288; a += 101) {
    ASSERT_EQ(get16(file, 44 + 2 * a), diskSample(disk.bytes(), 0, 0, a)) << a;
    ASSERT_EQ(get16(file, 44 + 2 * (18 * 12288 + a)), diskSample(disk.bytes(), 1, 0, a)) << a;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

// A block that cannot be read is silence, counted; on the floppy, Cancel at
// no disk gives the dump up and the last one stays.
TEST(DumpOperation, UnreadableBlocksAndAGivenUpDisk) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  DiskBuilder disk;
  disk.noisySamples(7);
  {
    MemoryVolume volume = openMemory(disk, prompts);
    volume.blocks->failRead(3);
    ScriptedDump questions;
    DumpReport report = dumpBanks(*volume, dir / "repair.wav", questions);
    ASSERT_EQ(report.status, Status::Written);
    EXPECT_EQ(report.zeroBlocks, 1);
    auto file = ScratchDir::read(dir / "repair.wav");
    for (uint32_t a = 2 * 3072; a < 3 * 3072; ++a) ASSERT_EQ(get16(file, 44 + 2 * a), 0) << a;
    EXPECT_EQ(get16(file, 44 + 2 * 3 * 3072), diskSample(disk.bytes(), 0, 0, 3 * 3072));
  }
  const auto before = ScratchDir::read(dir / "repair.wav");
  FloppyVolume volume(disk, prompts);
  volume.floppy.failAlways(diskstatus::kTimeout);
  prompts.answer({Answer::Right});
  ScriptedDump questions;
  questions.overwrite = OverwriteChoice::Replace;
  DumpReport report = dumpBanks(*volume, dir / "repair.wav", questions);
  EXPECT_EQ(report.status, Status::Cancelled);
  EXPECT_EQ(report.outcome, SectorOutcome::NotReadyCancelled);
  EXPECT_EQ(questions.asked, 1);
  EXPECT_EQ(ScratchDir::read(dir / "repair.wav"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(DumpOperation, KeepNewNameAndAMissingDirectory) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  DiskBuilder disk;
  MemoryVolume volume = openMemory(disk, prompts);
  dir.write("repair.wav", {9});
  ScriptedDump questions;
  questions.overwrite = OverwriteChoice::Keep;
  EXPECT_EQ(dumpBanks(*volume, dir / "repair.wav", questions).status, Status::Cancelled);
  EXPECT_EQ(ScratchDir::read(dir / "repair.wav"), std::vector<uint8_t>{9});
  EXPECT_EQ(volume.blocks->reads, 0);

  // NewName: the first free number beside it, said in the report.
  dir.write("repair-2.wav", {8});
  questions.overwrite = OverwriteChoice::NewName;
  DumpReport renamed = dumpBanks(*volume, dir / "repair.wav", questions);
  EXPECT_EQ(renamed.status, Status::Written);
  EXPECT_EQ(renamed.path, dir / "repair-3.wav");
  EXPECT_EQ(ScratchDir::read(dir / "repair-3.wav").size(), 44u + 884736);
  EXPECT_EQ(ScratchDir::read(dir / "repair.wav"), std::vector<uint8_t>{9});
  EXPECT_EQ(ScratchDir::read(dir / "repair-2.wav"), std::vector<uint8_t>{8});

  DumpReport report = dumpBanks(*volume, dir / "gone" / "repair.wav", questions);
  EXPECT_EQ(report.status, Status::FileFailed);
  ASSERT_TRUE(report.file);
  EXPECT_EQ(report.file->step, FileProblem::Step::Create);
  EXPECT_EQ(report.file->reason, "No such file or directory");
  EXPECT_EQ(report.file->path, dir / "gone" / "repair.wav");
}

}  // namespace
}  // namespace tonarc::testing
