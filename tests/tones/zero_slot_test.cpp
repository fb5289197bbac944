// The instrument's blank, whose 32 slots are zero bytes, through every tone
// operation that asks whether a slot holds a tone: none does, and nothing
// is written for asking.

#include <gtest/gtest.h>

#include "support/memory_blocks.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "support/wave_bytes.h"
#include "tones/copy.h"
#include "tones/delete.h"
#include "tones/export.h"
#include "tones/import.h"
#include "tones/listing.h"
#include "tones/patches.h"
#include "tones/tone_edit.h"
#include "tones/tone_volumes.h"

namespace tonarc::testing {
namespace {

std::vector<uint8_t> instrumentBlank() {
  return ScratchDir::read(std::filesystem::path(TONARC_TEST_DATA) / "disks" /
                          "w30-blank-from-instrument.img");
}

MemoryVolume openBlank(SectorPrompts& prompts) {
  MemoryVolume volume(instrumentBlank(), prompts);
  open(*volume);
  volume.blocks->reads = volume.blocks->writes = volume.blocks->flushes = 0;
  return volume;
}

TEST(ZeroSlots, HoldNoToneForAnyOperation) {
  ScriptedPrompts prompts;
  MemoryVolume volume = openBlank(prompts);
  ASSERT_TRUE(volume->holdsSoundDisk());

  const ToneListing listing = listTones(*volume);
  EXPECT_TRUE(listing.tones.empty());
  EXPECT_EQ(listing.memory.freeA, kUnitsPerBank);
  EXPECT_EQ(listing.memory.freeB, kUnitsPerBank);
  EXPECT_EQ(firstFreeSlot(*volume), 0);
  for (int slot = 0; slot < kToneSlots; ++slot) {
    EXPECT_TRUE(isFreeSlot(*volume, slot)) << slot;
    EXPECT_FALSE(holdsTone(*volume, slot)) << slot;
  }
  // A slot number still finds its slot; an empty name finds no tone.
  EXPECT_EQ(findTone(*volume, "3").slot, 2);
  EXPECT_EQ(findTone(*volume, "        ").problem, ToneLookup::Problem::NotFound);

  ScratchDir dir;
  ScriptedExport exportQuestions;
  EXPECT_EQ(exportToneFiles(*volume, 0, dir.path(), exportQuestions).status,
            ExportReport::Status::NoTone);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(beginToneEdit(*volume, 4).problem, ToneEdit::Problem::NoTone);
  ScriptedDelete deleteQuestions;
  EXPECT_EQ(deleteToneWithCompaction(*volume, 0, deleteQuestions).status,
            DeleteReport::Status::NoTone);
  EXPECT_TRUE(deleteQuestions.log.empty());

  ScriptedPrompts otherPrompts;
  DiskBuilder other;
  MemoryVolume target = openMemory(other, otherPrompts);
  ScriptedCopy copyQuestions;
  EXPECT_EQ(copyToneSlot(*volume, 0, *target, 0, copyQuestions).status, CopyReport::Status::NoTone);

  const PatchListing patches = listPatches(*volume);
  for (const PatchSummary& p : patches.patches) EXPECT_EQ(p.units, 0u) << p.number;

  EXPECT_EQ(volume.blocks->writes, 0);
  EXPECT_EQ(target.blocks->writes, 0);
  EXPECT_EQ(*volume.disk, instrumentBlank());
}

// A copy and an import into the blank each take a zero slot and write only
// that slot's block: every other one stays zero, not the template.
TEST(ZeroSlots, ReceiveToneAndOnlyTheirBlockIsWritten) {
  ScriptedPrompts prompts;
  DiskBuilder source;
  source.tone(0, "MAIN", 0, 0, 1).tone(1, "SUB", 0, 0, 1, 0);
  MemoryVolume from = openMemory(source, prompts);
  MemoryVolume volume = openBlank(prompts);
  ScriptedCopy copyQuestions;
  ASSERT_EQ(copyToneSlot(*from, 0, *volume, 9, copyQuestions).status, CopyReport::Status::Copied);

  ScratchDir dir;
  ScriptedImport importQuestions;
  importQuestions.bank = BankChoice::B;
  importQuestions.files = {dir.write("NEW.WAV", wave16(std::vector<int16_t>(100, 1000)))};
  ASSERT_EQ(importWaveFiles(*volume, 20, importQuestions).status, ImportReport::Status::Imported);

  // The copy's subtone took slot 1, the lowest zero slot.
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* b =
        volume.disk->data() + sectors::kToneParameterArea * kSectorBytes + slot * kToneBlockBytes;
    const bool zero = std::all_of(b, b + kToneBlockBytes, [](uint8_t x) { return x == 0; });
    EXPECT_EQ(zero, slot != 0 && slot != 9 && slot != 20) << slot;
  }
  const ToneListing listing = listTones(*volume);
  ASSERT_EQ(listing.tones.size(), 3u);
  EXPECT_EQ(listing.tones[0].subtoneOf, 9);
  EXPECT_EQ(listing.tones[1].name, "MAIN    ");
  EXPECT_EQ(listing.tones[2].name, "NEW     ");
  EXPECT_EQ(listing.tones[2].bank, 1);
  EXPECT_EQ(listing.memory.freeA, kUnitsPerBank - 1);
  EXPECT_EQ(listing.memory.freeB, kUnitsPerBank - 1);
}

}  // namespace
}  // namespace tonarc::testing
