#include "tones/tone_edit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/catalogue_check.h"
#include "support/fault_injection.h"
#include "support/scripted_prompts.h"
#include "tones/tone_volumes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

using Status = SaveReport::Status;
using Answer = SectorPrompts::Answer;

DiskBuilder editDisk() {
  DiskBuilder disk;
  disk.tone(0, "PIANO", 0, 0, 3)
      .addresses(0, 10, 30000, 500)
      .tone(1, "SUB", 0, 0, 3, 0)
      .tone(2, "BASS", 1, 0, 2);
  return disk;
}

std::vector<uint8_t> catalogueOf(const std::vector<uint8_t>& disk) {
  auto first = disk.begin() + sectors::kToneParameterArea * kSectorBytes;
  return {first, first + 9 * kSectorBytes};
}

TEST(ToneEditOperation, OnlyAToneOfASoundDiskIsEdited) {
  ScriptedPrompts prompts;
  DiskBuilder disk = editDisk();
  disk.blockByte(3, tone::kBank, 3);
  MemoryVolume volume = openMemory(disk, prompts);
  EXPECT_TRUE(beginToneEdit(*volume, 1).ready());
  EXPECT_TRUE(beginToneEdit(*volume, 2).ready());
  EXPECT_EQ(beginToneEdit(*volume, 4).problem, ToneEdit::Problem::NoTone);
  EXPECT_EQ(beginToneEdit(*volume, 3).problem, ToneEdit::Problem::NoTone);
  EXPECT_EQ(beginToneEdit(*volume, 32).problem, ToneEdit::Problem::NoTone);
  DiskBuilder song = editDisk();
  song.header("W-30    ", "W-30  Song Data Disk           ");
  MemoryVolume other = openMemory(song, prompts);
  EXPECT_EQ(beginToneEdit(*other, 0).problem, ToneEdit::Problem::NotSoundDisk);
}

TEST(ToneEditOperation, FieldsByNameWithinTheirLimits) {
  ScriptedPrompts prompts;
  DiskBuilder disk = editDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ToneEdit edit = beginToneEdit(*volume, 0);
  ToneRecord& r = edit.record;
  const auto b = endian::bytesOf(edit.record).data();
  struct Case {
    const char* name;
    int32_t value;
    FieldSetProblem problem;
    int offset;
    int32_t stored;  // read back through the field
  };
  const Case cases[] = {
      {"Outlevel", 127, FieldSetProblem::None, tone::kOutLevel, 127},
      {"outlevel", 128, FieldSetProblem::OutOfRange, tone::kOutLevel, 127},
      {"FineTune", -64, FieldSetProblem::None, tone::kFineTune, -64},
      {"LOOPTUNE", 64, FieldSetProblem::OutOfRange, tone::kLoopTune, 0},
      {"Start", 221184, FieldSetProblem::None, tone::kStart, 221184},
      {"End", -1, FieldSetProblem::OutOfRange, tone::kEnd, 30000},
      {"Loopmode", 3, FieldSetProblem::None, tone::kLoopMode, 3},
      {"P.LFO", 9, FieldSetProblem::None, tone::kPitchLfo, 9},
      {"Pitch f.", 2, FieldSetProblem::OutOfRange, tone::kPitchFollow, 1},
      {"Name", 1, FieldSetProblem::NotANumber, tone::kName, 0},
  };
  r.loopTune = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToneField* field = toneFieldNamed(c.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(setToneField(r, *field, c.value), c.problem);
    EXPECT_EQ(fieldValue(r, *field), c.stored);
    // The field is the one at its offset of the block.
    if (field->form == FieldForm::Address) {
      EXPECT_EQ(readSampleAddress(b, c.offset), static_cast<uint32_t>(c.stored));
    } else if (field->form == FieldForm::Name) {
      EXPECT_EQ(c.offset, tone::kName);
      EXPECT_EQ(field->parameter, ToneParameter::Name);
    } else {
      EXPECT_EQ(b[c.offset], static_cast<uint8_t>(c.stored));
    }
  }
  EXPECT_EQ(toneFieldNamed("Volume"), nullptr);
  EXPECT_EQ(setToneName(r, "GRAND"), FieldSetProblem::None);
  EXPECT_EQ(setToneName(r, "NINE CHAR"), FieldSetProblem::OutOfRange);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), "GRAND   ");
  auto rows = toneFieldTexts(r);
  EXPECT_EQ(rows[0].label, "Name    :");
  EXPECT_EQ(rows[0].value, "GRAND   ");
  EXPECT_EQ(rows[6].value, "127     ");
  // Nothing reached the volume's buffers.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(volume->toneBlock(0)), 5), "PIANO");
}

TEST(ToneEditOperation, SaveWritesBothAreasFlushesAndReadsThemBack) {
  ScriptedPrompts prompts;
  DiskBuilder disk = editDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ToneEdit edit = beginToneEdit(*volume, 2);
  setToneName(edit.record, "DEEP");
  setToneField(edit.record, *toneFieldNamed("Outlevel"), 90);
  SaveReport report = saveToneEdit(*volume, edit);
  ASSERT_EQ(report.status, Status::Saved);
  EXPECT_EQ(volume.blocks->writes, 2);
  EXPECT_EQ(volume.blocks->flushes, 1);
  EXPECT_EQ(volume.blocks->reads, 2);
  std::vector<uint8_t> want = disk.bytes();
  uint8_t* b = want.data() + sectors::kToneParameterArea * kSectorBytes + 2 * kToneBlockBytes;
  std::memcpy(b, "DEEP    ", 8);
  b[tone::kOutLevel] = 90;
  std::memcpy(want.data() + sectors::kToneDirectory * kSectorBytes + 2 * 16, b, 16);
  EXPECT_EQ(*volume.disk, want);
  EXPECT_EQ(bufferDifference(*volume, want), "");
}

TEST(ToneEditOperation, DiscardWritesNothingAndReadsBothAreasBack) {
  ScriptedPrompts prompts;
  DiskBuilder disk = editDisk();
  MemoryVolume volume = openMemory(disk, prompts);
  ToneEdit edit = beginToneEdit(*volume, 0);
  setToneName(edit.record, "LOST");
  // An area read that fails keeps what the buffers held when the edit began.
  volume.blocks->failRead(1);
  SaveReport report = discardToneEdit(*volume, edit);
  EXPECT_EQ(report.status, Status::ReadBackFailed);
  expectNamesSector(report.outcome);
  EXPECT_EQ(volume.blocks->writes, 0);
  EXPECT_EQ(volume.blocks->reads, 2);
  EXPECT_EQ(bufferDifference(*volume, disk.bytes()), "");
  EXPECT_EQ(discardToneEdit(*volume, edit).status, Status::Discarded);
}

// On the floppy, a write-protected disk: Cancel keeps the disk as it was;
// Retry after unprotecting saves.
TEST(ToneEditOperation, OnTheFloppyAWriteProtectedDisk) {
  for (Answer answer : {Answer::Right, Answer::Left}) {
    SCOPED_TRACE(answer == Answer::Left ? "Retry" : "Cancel");
    ScriptedPrompts prompts;
    DiskBuilder disk = editDisk();
    FloppyVolume volume(disk, prompts);
    ToneEdit edit = beginToneEdit(*volume, 0);
    setToneName(edit.record, "GRAND");
    volume.floppy.failNext(diskstatus::kWriteProtected, 5);
    prompts.answer({answer});
    SaveReport report = saveToneEdit(*volume, edit);
    const bool saved = answer == Answer::Left;
    EXPECT_EQ(report.status, saved ? Status::Saved : Status::WriteFailed);
    if (!saved) {
      EXPECT_EQ(report.outcome, SectorOutcome::WriteProtectCancelled);
      EXPECT_TRUE(report.outcome.givenUp());
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(volume.floppy.sector(135).data()), 5),
              saved ? "GRAND" : "PIANO");
    EXPECT_EQ(bufferDifference(*volume, volume.floppy.disk), "");
    EXPECT_TRUE(prompts.allAnswered());
  }
}

// A save: the directory and the tone area written, then both read back.
TEST(ToneEditOperation, EveryFailingTransferOfASaveIsReportedAndTheCatalogueStaysWhole) {
  ScriptedPrompts prompts;
  DiskBuilder disk = editDisk();
  ASSERT_EQ(catalogueProblems(disk.bytes()), "");
  auto edited = [](Volume& volume) {
    ToneEdit edit = beginToneEdit(volume, 0);
    setToneName(edit.record, "GRAND");
    setToneField(edit.record, *toneFieldNamed("Loopmode"), 3);
    return edit;
  };
  MemoryVolume clean = openMemory(disk, prompts);
  ASSERT_EQ(saveToneEdit(*clean, edited(*clean)).status, Status::Saved);
  const std::vector<uint8_t> saved = catalogueOf(*clean.disk);
  const TransferCount count = transfersOf(*clean.blocks);
  ASSERT_EQ(count.reads, 2);
  ASSERT_EQ(count.writes, 2);

  for (const Fault& fault : everyFault(count)) {
    SCOPED_TRACE(fault.label());
    MemoryVolume volume = openMemory(disk, prompts);
    ToneEdit edit = edited(*volume);
    fault.injectInto(*volume.blocks);
    SaveReport report = saveToneEdit(*volume, edit);
    EXPECT_FALSE(report.status == Status::Saved);
    EXPECT_EQ(report.status, fault.transfer == Fault::Transfer::Write ? Status::WriteFailed
                                                                      : Status::ReadBackFailed);
    expectNamesSector(report.outcome);
    // A failed write leaves the catalogue it had; a failed read-back one
    // that was saved whole.
    EXPECT_EQ(catalogueOf(*volume.disk),
              fault.transfer == Fault::Transfer::Write ? catalogueOf(disk.bytes()) : saved);
    EXPECT_EQ(catalogueProblems(*volume.disk), "");
    EXPECT_EQ(bufferDifference(*volume, *volume.disk), "");
  }
}

}  // namespace
}  // namespace tonarc::testing
