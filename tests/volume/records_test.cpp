// The records of the catalogue sectors pinned to the bytes of the disk: each
// field at its offset with its size, the fields of a record covering it
// without gap or overlap, and values read from and written to known bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "volume/blank_disk.h"
#include "volume/catalogue_records.h"
#include "volume/fat_records.h"
#include "volume/tone_record.h"

namespace tonarc {
namespace {

struct Field {
  std::string_view name;
  size_t offset;  // from the start of the record
  size_t size;
};

template <typename Record, typename Member>
Field fieldOf(std::string_view name, const Record& record, const Member& member) {
  auto at = reinterpret_cast<const uint8_t*>(&member) - reinterpret_cast<const uint8_t*>(&record);
  return {name, static_cast<size_t>(at), sizeof member};
}

// A field of the record as the compiler lays it out, and where the disk has it.
struct Row {
  Field field;
  size_t offset;
  size_t size;
};

// Each field where the table says, and the fields in the table's order
// tiling the record.
template <typename Record>
void expectLayout(const std::vector<Row>& rows) {
  size_t next = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(row.field.offset, row.offset) << row.field.name;
    EXPECT_EQ(row.field.size, row.size) << row.field.name;
    EXPECT_EQ(row.offset, next) << row.field.name << ": a gap or an overlap before it";
    next = row.offset + row.size;
  }
  EXPECT_EQ(next, sizeof(Record));
}

TEST(Records, ToneRecordLayout) {
  ToneRecord r{};
  const ToneDirectoryEntry& e = r.entry;
  expectLayout<ToneRecord>({
      {fieldOf("name", r, e.name), 0, 8},
      {fieldOf("outputAssign", r, e.outputAssign), 8, 1},
      {fieldOf("mainTone", r, e.mainTone), 9, 1},
      {fieldOf("subtone", r, e.subtone), 10, 1},
      {fieldOf("rateCode", r, e.rateCode), 11, 1},
      {fieldOf("origTone", r, e.origTone), 12, 1},
      {fieldOf("bank", r, e.bank), 13, 1},
      {fieldOf("firstUnit", r, e.firstUnit), 14, 1},
      {fieldOf("unitCount", r, e.unitCount), 15, 1},
      {fieldOf("start", r, r.start), 16, 3},
      {fieldOf("end", r, r.end), 19, 3},
      {fieldOf("loop", r, r.loop), 22, 3},
      {fieldOf("loopMode", r, r.loopMode), 25, 1},
      {fieldOf("keptAt26", r, r.keptAt26), 26, 2},
      {fieldOf("lfoRate", r, r.lfoRate), 28, 1},
      {fieldOf("keptAt29", r, r.keptAt29), 29, 4},
      {fieldOf("pitchLfo", r, r.pitchLfo), 33, 1},
      {fieldOf("keptAt34", r, r.keptAt34), 34, 3},
      {fieldOf("fineTune", r, r.fineTune), 37, 1},
      {fieldOf("keptAt38", r, r.keptAt38), 38, 33},
      {fieldOf("outLevel", r, r.outLevel), 71, 1},
      {fieldOf("keptAt72", r, r.keptAt72), 72, 16},
      {fieldOf("loopTune", r, r.loopTune), 88, 1},
      {fieldOf("keptAt89", r, r.keptAt89), 89, 16},
      {fieldOf("pitchFollow", r, r.pitchFollow), 105, 1},
      {fieldOf("keptAt106", r, r.keptAt106), 106, 22},
  });
}

TEST(Records, ToneRecordReadsAndWritesItsBytes) {
  std::array<uint8_t, kToneBlockBytes> bytes;
  for (int i = 0; i < kToneBlockBytes; ++i) bytes[i] = static_cast<uint8_t>(i);
  const ToneRecord& r = endian::recordAt<ToneRecord>(std::as_const(bytes));
  EXPECT_EQ(r.entry.bank, 13);
  EXPECT_EQ(r.start.get(), 0x101112u);  // big-endian
  EXPECT_EQ(r.end.get(), 0x131415u);
  EXPECT_EQ(r.loop.get(), 0x161718u);
  EXPECT_EQ(r.pitchFollow, 105);

  ToneRecord& w = toneRecordAt(bytes.data());
  w.loop.set(tone::kBankSamples);
  w.entry.unitCount = 0xEE;
  EXPECT_EQ(bytes[22], 0x03);
  EXPECT_EQ(bytes[23], 0x60);
  EXPECT_EQ(bytes[24], 0x00);
  EXPECT_EQ(bytes[15], 0xEE);
  EXPECT_EQ(bytes[25], 25);
  // The wrappers for code that addresses fields by number see the same.
  EXPECT_EQ(readSampleAddress(bytes.data(), tone::kLoop), tone::kBankSamples);
  writeSampleAddress(bytes.data(), tone::kStart, 0xABCDEF);
  EXPECT_EQ(w.start.get(), 0xABCDEFu);
}

TEST(Records, SlotsOfTheToneAreaAndTheDirectory) {
  std::array<uint8_t, kToneAreaBytes> area{};
  std::array<uint8_t, kSectorBytes> directory{};
  for (int slot : {0, 1, 17, 31}) {
    endian::recordAt<ToneArea>(area)[slot].entry.firstUnit = static_cast<uint8_t>(slot + 1);
    endian::recordAt<ToneDirectory>(directory)[slot].unitCount = static_cast<uint8_t>(slot + 2);
    EXPECT_EQ(area[slot * kToneBlockBytes + tone::kFirstUnit], slot + 1) << slot;
    EXPECT_EQ(directory[slot * kDirectoryEntryBytes + tone::kUnitCount], slot + 2) << slot;
  }
}

TEST(Records, FreeSlotRecordIsTheTemplate) {
  for (int slot : {0, 5, 31}) {
    std::array<uint8_t, kToneBlockBytes> block;
    block.fill(0x5A);
    fillFreeSlotTemplate(block.data(), slot);
    ToneRecord record = freeSlotRecord(slot);
    auto bytes = endian::bytesOf(record);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), block.begin())) << slot;
    EXPECT_EQ(record.entry.mainTone, slot);
    EXPECT_EQ(record.entry.subtone, 1);
    EXPECT_EQ(record.entry.bank, tone::kFreeBank);
    EXPECT_EQ(std::string_view(record.entry.name.data(), 8), "        ");
  }
}

// A slot is free by the template's bank byte, or when every byte of it is
// zero as the instrument formats it; one byte set anywhere makes it a tone.
TEST(Records, FreeSlotsOfTheTemplateAndOfTheInstrument) {
  struct Case {
    const char* what;
    std::function<void(ToneRecord&)> change;
    bool free;
  };
  const Case cases[] = {
      {"the template", [](ToneRecord& r) { r = freeSlotRecord(3); }, true},
      {"the template with a name",
       [](ToneRecord& r) {
         r = freeSlotRecord(3);
         r.entry.name[0] = 'X';
       },
       true},
      {"all zero", [](ToneRecord&) {}, true},
      {"zero but the name", [](ToneRecord& r) { r.entry.name[7] = ' '; }, false},
      {"zero but the unit count", [](ToneRecord& r) { r.entry.unitCount = 1; }, false},
      {"zero but the last byte", [](ToneRecord& r) { r.keptAt106[21] = 1; }, false},
      {"zero but the end address", [](ToneRecord& r) { r.end.set(1); }, false},
      {"bank B", [](ToneRecord& r) { r.entry.bank = 1; }, false},
      {"a bank byte past the free one", [](ToneRecord& r) { r.entry.bank = 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToneRecord record{};
    c.change(record);
    EXPECT_EQ(isFreeSlot(record), c.free);
  }
  // The directory holds the first 16 bytes: free by the bank byte or when all zero.
  ToneDirectoryEntry entry{};
  EXPECT_TRUE(isFreeSlot(entry));
  entry.unitCount = 2;
  EXPECT_FALSE(isFreeSlot(entry));
  entry = freeSlotRecord(9).entry;
  EXPECT_TRUE(isFreeSlot(entry));
}

TEST(Records, DiskHeaderLayout) {
  DiskHeader h{};
  expectLayout<DiskHeader>({
      {fieldOf("lead", h, h.lead), 0, 4},
      {fieldOf("modelName", h, h.modelName), 4, 8},
      {fieldOf("modelData", h, h.modelData), 12, 4},
      {fieldOf("modelLineText", h, h.modelLineText), 16, 15},
      {fieldOf("modelLineEnd", h, h.modelLineEnd), 31, 1},
      {fieldOf("diskName", h, h.diskName), 32, 32},
      {fieldOf("notes", h, h.notes), 64, 64},
      {fieldOf("rest", h, h.rest), 128, 384},
  });
  EXPECT_EQ(fieldOf("end", h.diskName, h.diskName.end).offset, 31u);
}

TEST(Records, DiskHeaderOfABlankDisk) {
  std::array<uint8_t, kSectorBytes> sector;
  fillBlankDiskSector(sectors::kHeader, sector);
  const DiskHeader& h = endian::recordAt<DiskHeader>(std::as_const(sector));
  EXPECT_EQ(h.modelPrefix(), "W-30");
  EXPECT_EQ(h.modelWord(), 'W' | ('-' << 8));
  // Byte 37 on a W-30, byte 38 on the others.
  EXPECT_EQ(h.diskTypeBytes(ModelKind::W30), "Soun");
  EXPECT_EQ(h.diskTypeBytes(ModelKind::W30).data(),
            reinterpret_cast<const char*>(sector.data() + 37));
  EXPECT_EQ(h.diskTypeBytes(ModelKind::S330).data(),
            reinterpret_cast<const char*>(sector.data() + 38));
  EXPECT_EQ(h.modelLineEnd, kHeaderLineEnd);
  EXPECT_EQ(h.notes[1].end, kHeaderLineEnd);
  EXPECT_EQ(sector[127], kHeaderLineEnd);
}

TEST(Records, PatchRecordLayout) {
  PatchRecord p{};
  expectLayout<PatchRecord>({
      {fieldOf("name", p, p.name), 0, 12},
      {fieldOf("bendRange", p, p.bendRange), 12, 1},
      {fieldOf("reservedAt13", p, p.reservedAt13), 13, 1},
      {fieldOf("aftertouchSense", p, p.aftertouchSense), 14, 1},
      {fieldOf("keyMode", p, p.keyMode), 15, 1},
      {fieldOf("velocitySwitchThreshold", p, p.velocitySwitchThreshold), 16, 1},
      {fieldOf("layer 1", p, p.layers[0]), 17, 109},
      {fieldOf("layer 2", p, p.layers[1]), 126, 109},
      {fieldOf("copySource", p, p.copySource), 235, 1},
      {fieldOf("octaveShift", p, p.octaveShift), 236, 1},
      {fieldOf("level", p, p.level), 237, 1},
      {fieldOf("reservedAt238", p, p.reservedAt238), 238, 1},
      {fieldOf("detune", p, p.detune), 239, 1},
      {fieldOf("velocityMixRatio", p, p.velocityMixRatio), 240, 1},
      {fieldOf("aftertouchAssign", p, p.aftertouchAssign), 241, 1},
      {fieldOf("keyAssign", p, p.keyAssign), 242, 1},
      {fieldOf("outputAssign", p, p.outputAssign), 243, 1},
      {fieldOf("reservedAt244", p, p.reservedAt244), 244, 12},
  });
  std::array<uint8_t, kPatchCount * kPatchBytes> area{};
  endian::recordAt<PatchArea>(area)[3].layers[1].back() = 31;
  endian::recordAt<PatchArea>(area)[15].name[0] = 'P';
  EXPECT_EQ(area[3 * kPatchBytes + 234], 31);
  EXPECT_EQ(area[15 * kPatchBytes], 'P');
}

// Every byte of the record different, so a field read from a neighbour's
// byte shows.
TEST(Records, PatchFieldsReadTheirBytes) {
  std::array<uint8_t, kPatchBytes> bytes;
  for (int i = 0; i < kPatchBytes; ++i) bytes[i] = static_cast<uint8_t>(i ^ 0x5A);
  const PatchRecord& p = endian::recordAt<PatchRecord>(std::as_const(bytes));
  const auto at = [&](int offset) { return bytes[offset]; };
  EXPECT_EQ(static_cast<uint8_t>(p.name[0]), at(0));
  EXPECT_EQ(static_cast<uint8_t>(p.name[11]), at(11));
  EXPECT_EQ(p.bendRange, at(12));
  EXPECT_EQ(p.aftertouchSense, at(14));
  EXPECT_EQ(p.keyMode, at(15));
  EXPECT_EQ(p.velocitySwitchThreshold, at(16));
  EXPECT_EQ(p.copySource, at(235));
  EXPECT_EQ(p.octaveShift, at(236));
  EXPECT_EQ(p.level, at(237));
  EXPECT_EQ(p.detune, at(239));
  EXPECT_EQ(p.velocityMixRatio, at(240));
  EXPECT_EQ(p.aftertouchAssign, at(241));
  EXPECT_EQ(p.keyAssign, at(242));
  EXPECT_EQ(p.outputAssign, at(243));
  // Entry i of a layer is MIDI key i + 12; keys outside the layer play none.
  struct Case {
    int layer, key, offset;
  };
  for (const Case& c : {Case{0, 12, 17}, Case{0, 21, 26}, Case{0, 120, 125}, Case{1, 12, 126},
                        Case{1, 108, 222}, Case{1, 120, 234}}) {
    EXPECT_EQ(p.toneAt(c.layer, c.key), at(c.offset)) << c.layer << "/" << c.key;
  }
  for (int layer : {0, 1}) {
    EXPECT_GE(p.toneAt(layer, 11), kToneSlots);
    EXPECT_GE(p.toneAt(layer, 121), kToneSlots);
  }
}

TEST(Records, MemoCharactersAtTheirBytes) {
  MemoSector m{};
  expectLayout<MemoSector>({
      {fieldOf("lead", m, m.lead), 0, 51},
      {fieldOf("firstLine", m, m.firstLine), 51, 12},
      {fieldOf("otherLines", m, m.otherLines), 63, 48},
      {fieldOf("rest", m, m.rest), 111, 401},
  });
  struct Case {
    int line, character, byte;
  };
  const Case cases[] = {{0, 0, 51}, {0, 11, 62}, {1, 0, 63}, {2, 0, 64},
                        {4, 0, 66}, {1, 1, 67},  {3, 5, 85}, {4, 11, 110}};
  for (const Case& c : cases) {
    std::array<uint8_t, kSectorBytes> sector{};
    endian::recordAt<MemoSector>(sector).at(c.line, c.character) = '#';
    EXPECT_EQ(sector[c.byte], '#') << c.line << "/" << c.character;
    EXPECT_EQ(std::count(sector.begin(), sector.end(), '#'), 1);
    EXPECT_EQ(endian::recordAt<MemoSector>(std::as_const(sector)).at(c.line, c.character), '#');
  }
}

TEST(Records, FatEntriesFromKnownBytes) {
  std::array<uint8_t, kFatBytes> bytes{};
  const uint8_t start[] = {0xF9, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0x21, 0x43, 0x65};
  std::copy(std::begin(start), std::end(start), bytes.begin());
  const Fat12& fat = endian::recordAt<Fat12>(std::as_const(bytes));
  const uint16_t want[] = {0xFF9, 0xFFF, 0x003, 0x004, 0x321, 0x654};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(fat.entry(n), want[n]) << n;
  EXPECT_EQ(fat.entry(Fat12::kEntries - 1), 0);
}

TEST(Records, FatSetEntryLeavesItsNeighbour) {
  std::array<uint8_t, kFatBytes> bytes;
  bytes.fill(0xFF);
  Fat12& fat = endian::recordAt<Fat12>(bytes);
  fat.setEntry(4, 0x123);
  EXPECT_EQ(bytes[6], 0x23);
  EXPECT_EQ(bytes[7], 0xF1);
  EXPECT_EQ(fat.entry(5), 0xFFF);
  fat.setEntry(5, 0xABC);
  EXPECT_EQ(bytes[7], 0xC1);
  EXPECT_EQ(bytes[8], 0xAB);
  EXPECT_EQ(fat.entry(4), 0x123);
  fat.setEntry(6, 0xF456);  // only 12 bits are kept
  EXPECT_EQ(fat.entry(6), 0x456);
  EXPECT_EQ(fat.entry(7), 0xFFF);

  // Every entry written then read back, none disturbing another.
  for (int n = 0; n < Fat12::kEntries; ++n) fat.setEntry(n, static_cast<uint16_t>(n * 7 + 1));
  for (int n = 0; n < Fat12::kEntries; ++n) {
    ASSERT_EQ(fat.entry(n), (n * 7 + 1) & 0xFFF) << n;
  }
}

TEST(Records, DirectoryEntryLayoutAndTheBlankRootDirectory) {
  FatDirectoryEntry e{};
  expectLayout<FatDirectoryEntry>({
      {fieldOf("name", e, e.name), 0, 11},
      {fieldOf("attributes", e, e.attributes), 11, 1},
      {fieldOf("kept", e, e.kept), 12, 10},
      {fieldOf("time", e, e.time), 22, 2},
      {fieldOf("date", e, e.date), 24, 2},
      {fieldOf("firstCluster", e, e.firstCluster), 26, 2},
      {fieldOf("size", e, e.size), 28, 4},
  });

  std::array<uint8_t, kSectorBytes> sector;
  fillBlankDiskSector(sectors::kRootDirectory, sector);
  const auto& root = endian::recordAt<RootDirectorySector>(std::as_const(sector));
  EXPECT_EQ(std::string_view(root[0].name.data(), 11), "TONARC V3.5");
  EXPECT_EQ(root[0].attributes, fat::kVolumeLabel);
  EXPECT_EQ(std::string_view(root[1].name.data(), 11), "SONG    DIR");
  EXPECT_EQ(root[1].firstCluster.get(), 2);
  EXPECT_EQ(root[1].size.get(), 2048u);
  EXPECT_EQ(root[2].name[0], '\0');

  e.setName("AB");
  EXPECT_EQ(std::string_view(e.name.data(), 11), "AB         ");
  e.setName("LONGER THAN ELEVEN");
  EXPECT_EQ(std::string_view(e.name.data(), 11), "LONGER THAN");
}

}  // namespace
}  // namespace tonarc
