#include "tones/export.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "support/wave_bytes.h"
#include "tones/free_name.h"
#include "tones/tone_volumes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;
using Status = ExportReport::Status;
using Answer = SectorPrompts::Answer;

DiskBuilder exportDisk() {
  DiskBuilder disk;
  disk.noisySamples(3)
      .tone(0, "PIANO", 0, 0, 2)
      .addresses(0, 100, 5000, 1200)
      .blockByte(0, tone::kOutLevel, 99)
      .tone(1, "SUB", 0, 0, 2, 0)
      .addresses(1, 3000, 3200, 3100);
  return disk;
}

size_t filesIn(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(ToneExportOperation, AllWritesTheAreaAndTheParametersUnderTheTonesName) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  DiskBuilder disk = exportDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedExport questions;
  ExportReport report = exportToneFiles(*volume, 0, dir.path(), questions);
  ASSERT_EQ(report.status, Status::Exported);
  EXPECT_EQ(questions.log, (std::vector<std::string>{"extent?", "writing PIANO.wav", "wave written",
                                                     "writing PIANO.ton"}));
  EXPECT_EQ(report.wavePath, dir / "PIANO.wav");
  EXPECT_EQ(report.plan.count, 2u * 12288);
  auto wave = ScratchDir::read(dir / "PIANO.wav");
  ASSERT_EQ(wave.size(), 44u + 4 * 12288 + 115);
  EXPECT_EQ(get32(wave, 40), 4u * 12288);
  for (uint32_t k = 0; k < 2 * 12288; k += 5) {
    ASSERT_EQ(get16(wave, 44 + 2 * k), diskSample(disk.bytes(), 0, 0, k)) << k;
  }
  auto ton = ScratchDir::read(dir / "PIANO.ton");
  ASSERT_EQ(ton.size(), 134u);
  EXPECT_EQ(std::memcmp(ton.data() + 6, disk.toneBlock(0), 128), 0);
  EXPECT_EQ(filesIn(dir.path()), 2u);
  EXPECT_EQ(volume.blocks->writes, 0);
}

TEST(ToneExportOperation, ASubtoneWritesItsRangeWithItsMainTonesParameters) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  DiskBuilder disk = exportDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedExport questions;
  ExportReport report = exportToneFiles(*volume, 1, dir.path(), questions);
  ASSERT_EQ(report.status, Status::Exported);
  EXPECT_EQ(questions.log.front(), "writing SUB.wav");  // no question
  auto wave = ScratchDir::read(dir / "SUB.wav");
  ASSERT_EQ(wave.size(), 44u + 400 + 115);
  EXPECT_EQ(get16(wave, 44), diskSample(disk.bytes(), 0, 0, 3000));
  auto ton = ScratchDir::read(dir / "SUB.ton");
  EXPECT_EQ(std::memcmp(ton.data() + 6, disk.toneBlock(0), 128), 0);
}

TEST(ToneExportOperation, KeepAndCancelLeaveEarlierFiles) {
  struct Case {
    const char* what;
    ExtentChoice extent;
    OverwriteChoice overwrite;
    ExportQuestion at;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"Cancel at the extent",
       ExtentChoice::Cancel,
       OverwriteChoice::Replace,
       ExportQuestion::Extent,
       {"extent?"}},
      {"Keep at the overwrite",
       ExtentChoice::ThisTone,
       OverwriteChoice::Keep,
       ExportQuestion::Overwrite,
       {"extent?", "overwrite PIANO.wav?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    ScratchDir dir;
    dir.write("PIANO.wav", {1, 2, 3});
    dir.write("PIANO.ton", {4, 5});
    DiskBuilder disk = exportDisk();
    MemoryVolume volume = openMemory(disk, prompts);
    ScriptedExport questions;
    questions.extent = c.extent;
    questions.overwrite = c.overwrite;
    ExportReport report = exportToneFiles(*volume, 0, dir.path(), questions);
    EXPECT_EQ(report.status, Status::Cancelled);
    EXPECT_EQ(report.cancelledAt, c.at);
    EXPECT_EQ(questions.log, c.log);
    EXPECT_EQ(ScratchDir::read(dir / "PIANO.wav"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ScratchDir::read(dir / "PIANO.ton"), (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(filesIn(dir.path()), 2u);
  }
}

// Replace and NewName with both files there: one question for the pair;
// NewName writes both under the first number that neither file has taken.
TEST(ToneExportOperation, ReplaceAndNewNameAskOnceForThePair) {
  struct Case {
    const char* what;
    OverwriteChoice overwrite;
    std::string wave, ton;  // written
    size_t files;
  };
  const Case cases[] = {
      {"Replace", OverwriteChoice::Replace, "PIANO.wav", "PIANO.ton", 3},
      {"NewName", OverwriteChoice::NewName, "PIANO-3.wav", "PIANO-3.ton", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    ScratchDir dir;
    dir.write("PIANO.wav", {1, 2, 3});
    dir.write("PIANO.ton", {4, 5});
    dir.write("PIANO-2.ton", {6});
    DiskBuilder disk = exportDisk();
    MemoryVolume volume = openMemory(disk, prompts);
    ScriptedExport questions;
    questions.overwrite = c.overwrite;
    ExportReport report = exportToneFiles(*volume, 0, dir.path(), questions);
    ASSERT_EQ(report.status, Status::Exported);
    EXPECT_EQ(questions.log,
              (std::vector<std::string>{"extent?", "overwrite PIANO.wav?", "writing " + c.wave,
                                        "wave written", "writing " + c.ton}));
    EXPECT_EQ(report.wavePath, dir / c.wave);
    EXPECT_EQ(report.tonePath, dir / c.ton);
    EXPECT_EQ(ScratchDir::read(dir / c.wave).size(), 44u + 4 * 12288 + 115);
    EXPECT_EQ(ScratchDir::read(dir / c.ton).size(), 134u);
    EXPECT_EQ(ScratchDir::read(dir / "PIANO-2.ton"), std::vector<uint8_t>{6});
    EXPECT_EQ(filesIn(dir.path()), c.files);
  }
}

// With every numbered name taken nothing is written, and the report says why.
TEST(ToneExportOperation, NoFreeNumberedNameWritesNothing) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  dir.write("SUB.wav", {1});
  for (int n = 2; n <= kLastNumberedName; ++n) dir.write("SUB-" + std::to_string(n) + ".ton", {});
  DiskBuilder disk = exportDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedExport questions;
  questions.overwrite = OverwriteChoice::NewName;
  ExportReport report = exportToneFiles(*volume, 1, dir.path(), questions);
  EXPECT_EQ(report.status, Status::FileFailed);
  ASSERT_TRUE(report.wave);
  EXPECT_EQ(report.wave->describe(),
            (dir / "SUB.wav").string() + ": cannot create: every numbered name up to -999 is taken");
  EXPECT_EQ(questions.log, std::vector<std::string>{"overwrite SUB.wav?"});
  EXPECT_EQ(filesIn(dir.path()), 999u);
  EXPECT_EQ(volume.blocks->reads, 0);
}

TEST(ToneExportOperation, NothingForAFreeSlotOrAnotherDisk) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  DiskBuilder disk = exportDisk();
  disk.blockByte(3, tone::kBank, 3);
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedExport questions;
  EXPECT_EQ(exportToneFiles(*volume, 2, dir.path(), questions).status, Status::NoTone);
  EXPECT_EQ(exportToneFiles(*volume, 3, dir.path(), questions).status, Status::NoTone);
  DiskBuilder song = exportDisk();
  song.header("W-30    ", "W-30  Song Data Disk           ");
  MemoryVolume other = openMemory(song, prompts);
  EXPECT_EQ(exportToneFiles(*other, 0, dir.path(), questions).status, Status::NotSoundDisk);
  EXPECT_TRUE(questions.log.empty());
  EXPECT_EQ(filesIn(dir.path()), 0u);
}

// The WAVE cannot take its name (a directory holds it): the tone file is
// still written, and the report names the WAVE and the OS's reason.
TEST(ToneExportOperation, AFileThatCannotBeMadeIsNamedWithTheReason) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  fs::create_directory(dir / "PIANO.wav");
  DiskBuilder disk = exportDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ScriptedExport questions;
  ExportReport report = exportToneFiles(*volume, 0, dir.path(), questions);
  EXPECT_EQ(report.status, Status::FileFailed);
  ASSERT_TRUE(report.wave);
  EXPECT_EQ(report.wave->path, dir / "PIANO.wav");
  EXPECT_EQ(report.wave->step, FileProblem::Step::Write);
  EXPECT_FALSE(report.wave->reason.empty());
  EXPECT_NE(report.wave->describe().find("PIANO.wav"), std::string::npos);
  EXPECT_FALSE(report.toneFile);
  EXPECT_EQ(ScratchDir::read(dir / "PIANO.ton").size(), 134u);
  EXPECT_EQ(questions.log[3], "wave failed");
  EXPECT_EQ(filesIn(dir.path()), 2u);  // no hidden file stays

  ScratchDir gone;
  fs::remove(gone.path());
  report = exportToneFiles(*volume, 0, gone.path(), questions);
  ASSERT_TRUE(report.toneFile);
  EXPECT_EQ(report.toneFile->reason, "No such file or directory");
  EXPECT_EQ(report.wave->step, FileProblem::Step::Create);
}

// On the floppy: no disk, and the user cancels. The export stops at once and
// an earlier file of the name stays.
TEST(ToneExportOperation, OnTheFloppyCancelAtNoDiskKeepsTheEarlierExport) {
  ScriptedPrompts prompts;
  ScratchDir dir;
  dir.write("PIANO.wav", {1, 2, 3});
  DiskBuilder disk = exportDisk();
  FloppyVolume volume(disk, prompts);
  volume.floppy.failAlways(diskstatus::kTimeout);
  prompts.answer({Answer::Right});
  ScriptedExport questions;
  ExportReport report = exportToneFiles(*volume, 0, dir.path(), questions);
  EXPECT_EQ(report.status, Status::Cancelled);
  EXPECT_EQ(report.cancelledAt, ExportQuestion::Disk);
  EXPECT_EQ(report.outcome, SectorOutcome::NotReadyCancelled);
  EXPECT_EQ(volume.floppy.reads, 5);
  EXPECT_EQ(ScratchDir::read(dir / "PIANO.wav"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(filesIn(dir.path()), 1u);
  EXPECT_TRUE(prompts.allAnswered());
}

}  // namespace
}  // namespace tonarc::testing
