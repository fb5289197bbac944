// Catalogues no instrument writes, as a damaged or hostile disk brings them:
// through list, export, import, copy and delete, nothing is read or written
// off the disk, nothing is written over units a tone of the old catalogue
// names or outside the bank's free units, and every operation ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "support/wave_bytes.h"
#include "tones/copy.h"
#include "tones/delete.h"
#include "tones/export.h"
#include "tones/import.h"
#include "tones/listing.h"
#include "tones/tone_volumes.h"

namespace tonarc::testing {
namespace {

struct Hostile {
  const char* what;
  std::function<void(DiskBuilder&)> build;
  bool damaged = true;  // the listing calls a tone damaged
};

const std::vector<Hostile>& hostileCatalogues() {
  static const std::vector<Hostile> cases = {
      {"a unit count past 18", [](DiskBuilder& d) { d.tone(0, "BIG", 0, 0, 200); }},
      {"a bank byte above 2", [](DiskBuilder& d) { d.tone(0, "BANK7", 7, 0, 3); }},
      {"a first unit past the bank", [](DiskBuilder& d) { d.tone(0, "FAR", 0, 30, 2); }},
      {"a tone past the bank in bank B, near the disk's end",
       [](DiskBuilder& d) { d.tone(0, "END", 1, 17, 9); }},
      {"overlapping tones",
       [](DiskBuilder& d) { d.tone(0, "ONE", 0, 0, 4).tone(1, "TWO", 0, 2, 4); }, false},
      {"a tone above a gap", [](DiskBuilder& d) { d.tone(0, "HIGH", 0, 4, 2); }, false},
      {"a name of control bytes",
       [](DiskBuilder& d) { d.tone(0, std::string("\x1b[2J\x07\x01\x7f", 6), 0, 0, 1); }, false},
      {"a subtone that names itself", [](DiskBuilder& d) { d.tone(3, "SELF", 0, 0, 1, 3); }},
      {"subtones that name each other",
       [](DiskBuilder& d) { d.tone(1, "S1", 0, 0, 1, 2).tone(2, "S2", 0, 0, 1, 1); }},
      {"a subtone of a free slot", [](DiskBuilder& d) { d.tone(4, "ORPHAN", 0, 5, 2, 9); }},
      {"addresses past the bank",
       [](DiskBuilder& d) { d.tone(0, "ADDR", 0, 16, 2).addresses(0, 0xFFFFFF, 0xFFFFF0, 0xFFFFFF); },
       false},
  };
  return cases;
}

// The units of a bank a catalogue's main tones name, as far as they lie in it.
std::set<int> claimedUnits(const std::vector<uint8_t>& disk, int bank) {
  std::set<int> units;
  const uint8_t* dir = disk.data() + sectors::kToneDirectory * kSectorBytes;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const uint8_t* e = dir + slot * kDirectoryEntryBytes;
    if (e[tone::kSubtone] != 0 || e[tone::kBank] != bank) continue;
    for (int u = e[tone::kFirstUnit]; u < e[tone::kFirstUnit] + e[tone::kUnitCount] && u < 18; ++u) {
      units.insert(u);
    }
  }
  return units;
}

// The sample units (bank, unit) whose bytes differ between two disks.
std::vector<std::pair<int, int>> changedUnits(const std::vector<uint8_t>& before,
                                              const std::vector<uint8_t>& after) {
  std::vector<std::pair<int, int>> changed;
  for (int bank = 0; bank < 2; ++bank) {
    for (int unit = 0; unit < 18; ++unit) {
      size_t at = static_cast<size_t>(firstSectorOfUnit(bank, unit)) * kSectorBytes;
      size_t n = static_cast<size_t>(kSectorsPerUnit) * kSectorBytes;
      if (!std::equal(before.begin() + at, before.begin() + at + n, after.begin() + at)) {
        changed.push_back({bank, unit});
      }
    }
  }
  return changed;
}

class HostileCatalogue : public ::testing::Test {
 protected:
  ScriptedPrompts prompts;  // no question may come: the disks read fine
  ScratchDir dir;
};

TEST_F(HostileCatalogue, ListingAndExportEndAndStayOnTheDisk) {
  for (const Hostile& c : hostileCatalogues()) {
    DiskBuilder disk;
    c.build(disk);
    disk.noisySamples(5);
    MemoryVolume v = openMemory(disk, prompts);
    const std::vector<uint8_t> before = *v.disk;
    ToneListing listing = listTones(*v);
    EXPECT_LE(listing.memory.usedA, 18) << c.what;
    EXPECT_TRUE(std::any_of(listing.tones.begin(), listing.tones.end(),
                            [](const ToneEntry& t) { return !t.damage.empty(); }) ==
                c.damaged)
        << c.what;
    EXPECT_LE(listing.memory.usedB, 18) << c.what;
    for (const ToneEntry& t : listing.tones) {
      ScriptedExport questions;
      ExportReport report = exportToneFiles(*v, t.slot, dir.path(), questions);
      (void)report;  // exported or refused: either way it ends
    }
    EXPECT_EQ(*v.disk, before) << c.what << ": export changed the disk";
    EXPECT_TRUE(prompts.questions.empty()) << c.what;
  }
}

TEST_F(HostileCatalogue, ImportWritesOnlyUnitsNoToneNames) {
  auto wave = dir.write("NEW.WAV", wave16(std::vector<int16_t>(30000, 1200)));  // 3 units
  for (const Hostile& c : hostileCatalogues()) {
    DiskBuilder disk;
    c.build(disk);
    disk.noisySamples(5);
    MemoryVolume v = openMemory(disk, prompts);
    const std::vector<uint8_t> before = *v.disk;
    auto slot = firstFreeSlot(*v);
    ASSERT_TRUE(slot) << c.what;
    ScriptedImport questions;
    questions.files = {wave};
    ImportReport report = importWaveFiles(*v, *slot, questions);
    // The bank the import took: A, or B where A has no room.
    const std::set<int> claimed = claimedUnits(before, report.bank);
    for (auto [bank, unit] : changedUnits(before, *v.disk)) {
      EXPECT_EQ(bank, report.bank) << c.what << ": wrote the other bank";
      EXPECT_FALSE(claimed.count(unit)) << c.what << ": wrote over unit " << unit
                                        << " that a tone names";
    }
    if (report.status == ImportReport::Status::Imported) {
      EXPECT_GE(report.firstUnit, claimed.empty() ? 0 : *claimed.rbegin() + 1) << c.what;
    }
  }
}

TEST_F(HostileCatalogue, CopyReadsInsideTheSourceAndWritesTheTargetsFreeUnitsOnly) {
  for (const Hostile& c : hostileCatalogues()) {
    DiskBuilder disk;
    c.build(disk);
    disk.noisySamples(5);
    MemoryVolume source = openMemory(disk, prompts);
    DiskBuilder clean;
    clean.tone(0, "KEEP", 0, 0, 2).fillSamples(0, 0, 2, 9);
    MemoryVolume target = openMemory(clean, prompts);
    const std::vector<uint8_t> sourceBefore = *source.disk;
    const std::vector<uint8_t> targetBefore = *target.disk;
    for (const ToneEntry& t : listTones(*source).tones) {
      auto free = firstFreeSlot(*target);
      if (!free) break;
      ScriptedCopy questions;
      copyToneSlot(*source, t.slot, *target, *free, questions);
    }
    EXPECT_EQ(*source.disk, sourceBefore) << c.what << ": the source changed";
    for (auto [bank, unit] : changedUnits(targetBefore, *target.disk)) {
      EXPECT_FALSE(bank == 0 && unit < 2) << c.what << ": wrote over KEEP";
    }
  }
}

TEST_F(HostileCatalogue, DeleteEndsAndMovesOnlyInsideTheBank) {
  for (const Hostile& c : hostileCatalogues()) {
    DiskBuilder disk;
    c.build(disk);
    disk.noisySamples(5);
    for (const ToneEntry& t : [&] {
           MemoryVolume probe = openMemory(disk, prompts);
           return listTones(*probe).tones;
         }()) {
      MemoryVolume v = openMemory(disk, prompts);
      const std::vector<uint8_t> before = *v.disk;
      ScriptedDelete questions;
      deleteToneWithCompaction(*v, t.slot, questions);
      for (auto [bank, unit] : changedUnits(before, *v.disk)) {
        EXPECT_EQ(bank, t.bank) << c.what << ": slot " << t.slot << " moved data of another bank";
      }
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
