#include "media/hfe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "support/scratch_dir.h"

namespace tonarc {
namespace {

using hfe::SectorState;
using testing::ScratchDir;

std::vector<uint8_t> testData(const std::string& name) {
  std::ifstream in(std::filesystem::path(TONARC_TEST_DATA) / name,
                   std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Sectors that differ from one another, with what an MFM reader could take
// for marks in the data of the first one.
std::vector<uint8_t> noisyDisk(uint32_t seed = 7) {
  std::vector<uint8_t> disk(geometry::kBytes);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : disk) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  const uint8_t marks[] = {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 3, 2, 0xA1, 0xA1, 0xA1, 0xFB, 0x44, 0x89};
  for (size_t i = 0; i + sizeof marks <= 512; i += sizeof marks)
    std::memcpy(&disk[i], marks, sizeof marks);
  std::fill_n(disk.begin() + 512, 512, 0x00);
  std::fill_n(disk.begin() + 1024, 512, 0xFF);
  return disk;
}

std::span<const uint8_t> sectorOf(const std::vector<uint8_t>& disk, int logical) {
  return std::span(disk).subspan(size_t(logical) * 512, 512);
}

// ---- A second reader ------------------------------------------------------
// Written from the format's description alone, a cell at a time, sharing
// nothing with hfe.cpp, so that the writer and the reader there cannot
// agree on one mistake.

uint16_t le16At(const std::vector<uint8_t>& f, size_t at) {
  return uint16_t(f[at] | (f[at + 1] << 8));
}

uint8_t mirrored(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
  return r;
}

// The cells of one side in time order, revision 3's opcodes played.
std::vector<uint8_t> referenceCells(const std::vector<uint8_t>& file, int cylinder, int head) {
  size_t entry = size_t(le16At(file, 18)) * 512 + size_t(cylinder) * 4;
  size_t offset = size_t(le16At(file, entry)) * 512;
  size_t sideBytes = le16At(file, entry + 2) / 2;
  bool v3 = std::memcmp(file.data(), "HXCHFEV3", 8) == 0;
  std::vector<uint8_t> cells(sideBytes * 8);
  uint8_t* out = cells.data();
  const uint8_t* in = file.data() + offset + size_t(head) * 256;
  size_t n = 0;
  int skip = 0;
  for (size_t k = 0; k < sideBytes; ++k) {
    uint8_t inTime = mirrored(in[(k / 256) * 512 + k % 256]);
    if (v3 && skip == 0 && (inTime & 0xF0) == 0xF0) {  // an opcode: no cells
      if (inTime == 0xF2) ++k;
      if (inTime == 0xF3 && ++k < sideBytes) skip = mirrored(in[(k / 256) * 512 + k % 256]) & 7;
      if (inTime == 0xF4) n += 8;
      continue;
    }
    for (int bit = 7 - skip; bit >= 0; --bit) out[n++] = (inTime >> bit) & 1;
    skip = 0;
  }
  cells.resize(n);
  return cells;
}

uint16_t bitwiseCrc(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    for (int bit = 7; bit >= 0; --bit) {
      bool top = ((crc >> 15) ^ (b >> bit)) & 1;
      crc = uint16_t(crc << 1);
      if (top) crc ^= 0x1021;
    }
  }
  return crc;
}

struct ReferenceSector {
  int cylinder = 0, head = 0, sector = 0, size = 0;
  size_t idCell = 0;    // where the ID mark byte begins
  size_t dataCell = 0;  // where the data mark byte begins, 0 for none
  bool dataCrcGood = false;
  std::vector<uint8_t> data;
};

// Every ID field with a good CRC on a side, in the order met, each with the
// data field that follows it before the next ID.
std::vector<ReferenceSector> referenceSectors(const std::vector<uint8_t>& cells) {
  const size_t n = cells.size();
  const uint8_t* cell = cells.data();
  auto wordAt = [&](size_t at) {
    unsigned word = 0;
    for (size_t i = 0; i < 16; ++i) word = (word << 1) | cell[at + i];
    return word;
  };
  auto byteAt = [&](size_t at) {  // the data cells are the second of each pair
    unsigned value = 0;
    for (size_t i = 0; i < 8; ++i) value = (value << 1) | cell[at + 2 * i + 1];
    return uint8_t(value);
  };
  std::vector<ReferenceSector> found;
  unsigned window = 0;
  size_t at = 0;
  while (at < n) {
    window = ((window << 1) | cell[at++]) & 0xFFFF;
    if (window != 0x4489) continue;  // A1 with its missing clock
    int syncs = 1;
    while (at + 16 <= n && wordAt(at) == 0x4489) {
      at += 16;
      ++syncs;
    }
    window = 0;
    if (syncs != 3 || at + 16 > n) continue;
    uint8_t mark = byteAt(at);
    size_t length = mark == 0xFE ? 6 : mark == 0xFB ? 514 : 0;
    if (length == 0 || at + 16 * (length + 1) > n) continue;
    std::vector<uint8_t> field = {0xA1, 0xA1, 0xA1, mark};
    for (size_t i = 1; i <= length; ++i) field.push_back(byteAt(at + 16 * i));
    bool good = bitwiseCrc(field) == 0;
    if (mark == 0xFE && good) {
      found.push_back({field[4], field[5], field[6], field[7], at, 0, false, {}});
    } else if (mark == 0xFB && !found.empty() && found.back().dataCell == 0) {
      found.back().dataCell = at;
      found.back().dataCrcGood = good;
      found.back().data.assign(field.begin() + 4, field.begin() + 4 + 512);
    }
    at += 16 * (length + 1);
  }
  return found;
}

// ---- The instrument's image -------------------------------------------------

// What the fixture's README lists as absent: cylinder 0 side 1 but sectors
// 5 and 9, cylinder 36 side 0 but 1, 2 and 9, cylinder 60 side 0 but 5-7,
// cylinder 76 side 0 but 1-3. Its one CRC error is cylinder 60 side 0
// sector 7.
const std::set<int> kInstrumentMissing = {9,    10,   11,   12,   14,   15,   16,   650,  651,
                                          652,  653,  654,  655,  1080, 1081, 1082, 1083, 1087,
                                          1088, 1371, 1372, 1373, 1374, 1375, 1376};
constexpr int kInstrumentBadCrc = 1086;

TEST(Hfe, TheInstrumentsImageDecodesToItsRawImage) {
  auto hfeBytes = testData("disks/w30-blank-from-instrument.hfe");
  auto raw = testData("disks/w30-blank-from-instrument.img");
  ASSERT_EQ(raw.size(), geometry::kBytes);
  auto decoded = hfe::decodeDisk(hfeBytes);
  ASSERT_TRUE(std::holds_alternative<hfe::DecodedDisk>(decoded)) << std::get<std::string>(decoded);
  const auto& disk = std::get<hfe::DecodedDisk>(decoded);

  for (int s = 0; s < geometry::kSectors; ++s) {
    SectorState want = kInstrumentMissing.count(s) ? SectorState::Missing
                       : s == kInstrumentBadCrc    ? SectorState::BadCrc
                                                   : SectorState::Good;
    ASSERT_EQ(disk.states[size_t(s)], want) << "sector " << s;
    auto got = sectorOf(disk.bytes, s);
    // The raw image holds zeros for the absent sectors, and for the CRC
    // error the bytes as they were read, as does the decoded disk.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), sectorOf(raw, s).begin())) << "sector " << s;
  }
  std::vector<int> bad(kInstrumentMissing.begin(), kInstrumentMissing.end());
  bad.insert(std::upper_bound(bad.begin(), bad.end(), kInstrumentBadCrc), kInstrumentBadCrc);
  EXPECT_EQ(disk.badSectors(), bad);
}

// ---- Written images ---------------------------------------------------------

TEST(Hfe, EverySectorOfARawImageComesBack) {
  auto raw = noisyDisk();
  auto file = hfe::encodeDisk(raw);
  EXPECT_EQ(file.size(), (2 + 49 * 80) * 512u);
  auto decoded = hfe::decodeDisk(file);
  ASSERT_TRUE(std::holds_alternative<hfe::DecodedDisk>(decoded)) << std::get<std::string>(decoded);
  const auto& disk = std::get<hfe::DecodedDisk>(decoded);
  EXPECT_TRUE(disk.badSectors().empty());
  EXPECT_TRUE(disk.bytes == raw);

  // A short image ends in zeros.
  auto shortDisk = hfe::decodeDisk(hfe::encodeDisk(std::span(raw).first(1000)));
  ASSERT_TRUE(std::holds_alternative<hfe::DecodedDisk>(shortDisk));
  const auto& bytes = std::get<hfe::DecodedDisk>(shortDisk).bytes;
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 1000, raw.begin()));
  EXPECT_TRUE(std::all_of(bytes.begin() + 1000, bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Hfe, ASecondReaderFindsEverySectorInTheInstrumentsLayout) {
  auto raw = noisyDisk(3);
  auto file = hfe::encodeDisk(raw);
  auto instrument = testData("disks/w30-blank-from-instrument.hfe");
  EXPECT_EQ(std::memcmp(file.data(), "HXCPICFE", 8), 0);
  EXPECT_EQ(file[9], 80);  // cylinders

  for (int c = 0; c < geometry::kCylinders; ++c) {
    for (int head = 0; head < geometry::kHeads; ++head) {
      SCOPED_TRACE("cylinder " + std::to_string(c) + " head " + std::to_string(head));
      auto cells = referenceCells(file, c, head);
      auto theirCells = referenceCells(instrument, c, head);
      EXPECT_EQ(cells.size(), theirCells.size());
      auto sectors = referenceSectors(cells);
      auto theirs = referenceSectors(theirCells);
      ASSERT_EQ(sectors.size(), 9u);
      for (size_t slot = 0; slot < sectors.size(); ++slot) {
        const ReferenceSector& s = sectors[slot];
        EXPECT_EQ(s.cylinder, c);
        EXPECT_EQ(s.head, head);
        EXPECT_EQ(s.size, 2);
        ASSERT_TRUE(s.dataCrcGood) << "slot " << slot;
        auto want = sectorOf(raw, (c * 2 + head) * 9 + s.sector - 1);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), s.data.begin())) << "slot " << slot;
        // Where the instrument put its marks, in its order of sectors.
        EXPECT_EQ(s.idCell, 758 + 10528 * slot);
        EXPECT_EQ(s.dataCell, s.idCell + 704);
        if (theirs.size() == 9) {
          EXPECT_EQ(s.sector, theirs[slot].sector) << "slot " << slot;
        }
      }
    }
  }
}

TEST(Hfe, ASideWrittenWithTheSectorsItHeldIsTheInstrumentsTrack) {
  auto instrument = testData("disks/w30-blank-from-instrument.hfe");
  auto layout = std::get<hfe::Layout>(hfe::readLayout(instrument));
  // Cylinder 8 side 1: nine good sectors, data fields where its format put them.
  const auto& extent = layout.extents[8];
  auto stored = std::span(instrument).subspan(extent.offset, extent.storedBytes);
  hfe::SideSectors sides = hfe::decodeSide(hfe::Revision::V1, stored, extent, 8, 1);
  ASSERT_TRUE(std::all_of(sides.state.begin(), sides.state.end(),
                          [](SectorState s) { return s == SectorState::Good; }));

  auto rewritten = instrument;
  auto into = std::span(rewritten).subspan(extent.offset, extent.storedBytes);
  ASSERT_EQ(hfe::encodeSide(hfe::Revision::V1, into, extent, 8, 1, sides), std::nullopt);
  auto before = referenceCells(instrument, 8, 1);
  auto after = referenceCells(rewritten, 8, 1);
  ASSERT_EQ(before.size(), after.size());
  // Cell for cell from the second byte of gap 1 to the end of gap 4's 4E
  // bytes; the instrument's image has other bytes at the index.
  size_t end = 6 + (32 + 9 * 658 + 296) * 16;
  size_t differ =
      std::mismatch(before.begin() + 22, before.begin() + long(end), after.begin() + 22).first -
      before.begin();
  EXPECT_EQ(differ, end);
}

// ---- Sides ----------------------------------------------------------------

struct SideUnderTest {
  std::vector<uint8_t> file = hfe::encodeDisk(noisyDisk(11));
  hfe::Layout layout = std::get<hfe::Layout>(hfe::readLayout(file));

  std::span<uint8_t> stored(int c) {
    return std::span(file).subspan(layout.extents[size_t(c)].offset,
                                   layout.extents[size_t(c)].storedBytes);
  }
  hfe::SideSectors decode(int c, int head) {
    return hfe::decodeSide(layout.revision, stored(c), layout.extents[size_t(c)], c, head);
  }
  // Cell `at` of a side of a revision 1 file flipped.
  void flipCell(int c, int head, size_t at) {
    size_t k = at / 8;
    stored(c)[(k / 256) * 512 + size_t(head) * 256 + k % 256] ^= uint8_t(1 << (at % 8));
  }
};

constexpr size_t kIdMarkCell = 758;
constexpr size_t kSlotCells = 10528;
constexpr size_t kDataMarkCell = kIdMarkCell + 704;

TEST(Hfe, DamagedFieldsAreBadSectorsAndDataIsNeverTakenForAnotherSector) {
  SideUnderTest t;
  const int c = 20;
  const int head = 1;
  auto raw = noisyDisk(11);
  std::array<int, 9> inSlot{};
  auto found = referenceSectors(referenceCells(t.file, c, head));
  ASSERT_EQ(found.size(), 9u);
  for (size_t slot = 0; slot < 9; ++slot) inSlot[slot] = found[slot].sector;

  // Slot 2: the data mark's last data bit, FB to FA; slot 3: its ID mark's,
  // FE to FF. Slot 3's data would pass for slot 2's.
  t.flipCell(c, head, kDataMarkCell + 2 * kSlotCells + 15);
  t.flipCell(c, head, kIdMarkCell + 3 * kSlotCells + 15);
  // Slot 5: one data bit, 100 bytes into its data; slot 7: a bit of the
  // sector number in its ID.
  t.flipCell(c, head, kDataMarkCell + 5 * kSlotCells + 101 * 16 + 1);
  t.flipCell(c, head, kIdMarkCell + 7 * kSlotCells + 3 * 16 + 15);

  hfe::SideSectors side = t.decode(c, head);
  EXPECT_TRUE(side.anySync);
  for (size_t slot = 0; slot < 9; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    size_t r = size_t(inSlot[slot] - 1);
    auto want = sectorOf(raw, (c * 2 + head) * 9 + inSlot[slot] - 1);
    if (slot == 2 || slot == 3 || slot == 7) {
      EXPECT_EQ(side.state[r], SectorState::Missing);
      EXPECT_TRUE(
          std::all_of(side.data[r].begin(), side.data[r].end(), [](uint8_t b) { return b == 0; }));
    } else if (slot == 5) {
      EXPECT_EQ(side.state[r], SectorState::BadCrc);
      EXPECT_EQ(std::mismatch(want.begin(), want.end(), side.data[r].begin()).first - want.begin(),
                100);
    } else {
      EXPECT_EQ(side.state[r], SectorState::Good);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), side.data[r].begin()));
    }
  }

  // A reader of single sectors, which passes over the data fields it is not
  // asked for, comes to the same.
  for (int r = 1; r <= 9; ++r) {
    hfe::SideReader reader(t.layout.revision, t.stored(c), t.layout.extents[c], c, head);
    std::array<uint8_t, 512> one{};
    EXPECT_EQ(reader.read(r, one), side.state[size_t(r - 1)]) << "sector " << r;
    EXPECT_EQ(one, side.data[size_t(r - 1)]) << "sector " << r;
  }

  // Written again, bad stays bad and missing stays missing.
  ASSERT_EQ(hfe::encodeSide(t.layout.revision, t.stored(c), t.layout.extents[c], c, head, side),
            std::nullopt);
  hfe::SideSectors again = t.decode(c, head);
  EXPECT_EQ(again.state, side.state);
  EXPECT_TRUE(again.data == side.data);
}

TEST(Hfe, ASectorAcrossTheIndexIsRead) {
  SideUnderTest t;
  const int c = 40;
  hfe::SideSectors before = t.decode(c, 0);
  // Turn side 0 so that the index falls 200 bytes into the last slot's data.
  const auto& extent = t.layout.extents[c];
  uint32_t bytes = extent.sideBytes();
  std::vector<uint8_t> side(bytes);
  for (uint32_t k = 0; k < bytes; ++k) side[k] = t.stored(c)[(k / 256) * 512 + k % 256];
  uint32_t turn = uint32_t(kDataMarkCell + 8 * kSlotCells) / 8 + 200;
  std::rotate(side.begin(), side.begin() + turn, side.end());
  for (uint32_t k = 0; k < bytes; ++k) t.stored(c)[(k / 256) * 512 + k % 256] = side[k];

  hfe::SideSectors after = t.decode(c, 0);
  EXPECT_EQ(after.state, before.state);
  EXPECT_TRUE(after.data == before.data);
}

TEST(Hfe, ASideWithNoMarksIsNineMissingSectorsAndNoMfmAtAllIsRefused) {
  SideUnderTest t;
  // Cylinder 30 side 0 as a run of gap bytes: MFM, but no mark.
  for (uint32_t k = 0; k < t.layout.extents[30].sideBytes(); ++k) {
    t.stored(30)[(k / 256) * 512 + k % 256] =
        k % 2 ? 0x2A : 0x49;  // 4E 4E ... as the file holds it
  }
  auto decoded = hfe::decodeDisk(t.file);
  ASSERT_TRUE(std::holds_alternative<hfe::DecodedDisk>(decoded));
  std::vector<int> nine = {540, 541, 542, 543, 544, 545, 546, 547, 548};
  EXPECT_EQ(std::get<hfe::DecodedDisk>(decoded).badSectors(), nine);
  EXPECT_FALSE(t.decode(30, 0).anySync);
  EXPECT_TRUE(t.decode(30, 1).anySync);
}

TEST(Hfe, ASideTooShortForNineSectorsIsNotWritten) {
  SideUnderTest t;
  hfe::CylinderExtent shortened = t.layout.extents[4];
  shortened.length = 2 * 5000;
  auto copy = t.file;
  auto stored = std::span(copy).subspan(shortened.offset, t.layout.extents[4].storedBytes);
  auto error = hfe::encodeSide(hfe::Revision::V1, stored, shortened, 4, 0, t.decode(4, 0));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "HFE track too short for nine sectors (cylinder 4)");
  EXPECT_TRUE(copy == t.file);
}

// ---- Revision 3 -------------------------------------------------------------

// The same disk as revision 3: each side opens with an index mark, a no-op
// and a bit rate, has a no-op every 1000 bytes and, 500 bytes in, a skip of
// 3 cells that are not the track's, which leaves the rest of the side off
// the byte grid; it ends in a skip and no-ops.
std::vector<uint8_t> asRevision3(const std::vector<uint8_t>& v1) {
  const uint8_t nop = mirrored(0xF0), index = mirrored(0xF1), rate = mirrored(0xF2),
                skip = mirrored(0xF3);
  std::vector<std::array<std::vector<uint8_t>, 2>> sides(80);
  size_t longest = 0;
  for (size_t c = 0; c < 80; ++c) {
    size_t entry = 512 + 4 * c;
    size_t offset = size_t(le16At(v1, entry)) * 512;
    size_t n = le16At(v1, entry + 2) / 2;
    for (size_t head = 0; head < 2; ++head) {
      std::vector<uint8_t> in(n);  // the cells, first in bit 0
      for (size_t k = 0; k < n; ++k) in[k] = v1[offset + (k / 256) * 512 + head * 256 + k % 256];
      std::vector<uint8_t>& out = sides[c][head];
      out = {index, nop, rate, mirrored(72)};
      auto put = [&](uint8_t b) {
        out.push_back(b);
        if (out.size() % 1000 == 0) out.push_back(nop);
      };
      for (size_t j = 0; j < 500; ++j) put(in[j]);
      out.push_back(skip);
      out.push_back(mirrored(3));
      out.push_back(uint8_t(0b101 | (in[500] << 3)));  // 3 cells skipped, 5 of the track's
      for (size_t j = 500; j + 1 < n; ++j) put(uint8_t((in[j] >> 5) | (in[j + 1] << 3)));
      out.push_back(skip);  // 3 cells left: skip 5
      out.push_back(mirrored(5));
      out.push_back(uint8_t(in[n - 1] & 0xE0));
      out.push_back(nop);
      longest = std::max(longest, out.size());
    }
  }
  size_t blocks = (longest + 255) / 256;
  std::vector<uint8_t> file(1024 + 80 * blocks * 512, 0);
  std::copy(v1.begin(), v1.begin() + 1024, file.begin());
  std::memcpy(file.data(), "HXCHFEV3", 8);
  for (size_t c = 0; c < 80; ++c) {
    size_t block = 2 + c * blocks;
    file[512 + 4 * c] = uint8_t(block);
    file[512 + 4 * c + 1] = uint8_t(block >> 8);
    file[512 + 4 * c + 2] = uint8_t(2 * longest);
    file[512 + 4 * c + 3] = uint8_t((2 * longest) >> 8);
    for (size_t head = 0; head < 2; ++head) {
      auto side = sides[c][head];
      side.resize(longest, nop);
      for (size_t k = 0; k < longest; ++k)
        file[block * 512 + (k / 256) * 512 + head * 256 + k % 256] = side[k];
    }
  }
  return file;
}

TEST(Hfe, RevisionThreeOpcodesAreTakenOutOfTheCells) {
  auto raw = noisyDisk(5);
  auto v1 = hfe::encodeDisk(raw);
  auto v3 = asRevision3(v1);
  ASSERT_EQ(referenceCells(v3, 17, 1), referenceCells(v1, 17, 1));

  auto decoded = hfe::decodeDisk(v3);
  ASSERT_TRUE(std::holds_alternative<hfe::DecodedDisk>(decoded)) << std::get<std::string>(decoded);
  EXPECT_TRUE(std::get<hfe::DecodedDisk>(decoded).badSectors().empty());
  EXPECT_TRUE(std::get<hfe::DecodedDisk>(decoded).bytes == raw);

  // A sector written: the side keeps its cells, the others their bytes.
  auto layout = std::get<hfe::Layout>(hfe::readLayout(v3));
  ASSERT_EQ(layout.revision, hfe::Revision::V3);
  const auto& extent = layout.extents[9];
  auto stored = std::span(v3).subspan(extent.offset, extent.storedBytes);
  hfe::SideSectors side = hfe::decodeSide(layout.revision, stored, extent, 9, 1);
  std::fill(side.data[3].begin(), side.data[3].end(), 0x5A);
  auto cellsBefore = referenceCells(v3, 9, 1).size();
  auto before = v3;
  ASSERT_EQ(hfe::encodeSide(layout.revision, stored, extent, 9, 1, side), std::nullopt);
  EXPECT_EQ(referenceCells(v3, 9, 1).size(), cellsBefore);
  // Outside side 1 of cylinder 9, every byte as it was.
  for (size_t i = 0; i < v3.size(); i += 256) {
    bool side1OfCylinder9 = i >= extent.offset && i < extent.offset + extent.storedBytes &&
                            (i - extent.offset) % 512 == 256;
    if (!side1OfCylinder9) {
      ASSERT_TRUE(
          std::equal(v3.begin() + long(i), v3.begin() + long(i + 256), before.begin() + long(i)))
          << "bytes from " << i;
    }
  }
  auto sectors = referenceSectors(referenceCells(v3, 9, 1));
  ASSERT_EQ(sectors.size(), 9u);
  auto again = hfe::decodeDisk(v3);
  ASSERT_TRUE(std::holds_alternative<hfe::DecodedDisk>(again));
  auto expected = raw;
  std::fill_n(expected.begin() + (9 * 2 + 1) * 9 * 512 + 3 * 512, 512, 0x5A);
  EXPECT_TRUE(std::get<hfe::DecodedDisk>(again).bytes == expected);
}

TEST(Hfe, TheSignatureTellsAnHfeFile) {
  struct Case {
    std::string bytes;
    bool hfe;
  };
  const Case cases[] = {
      {"HXCPICFE\x00\x50", true}, {"HXCHFEV3", true},  {"HXCPICF", false},
      {"HXCHFEV1", false},        {"hxcpicfe", false}, {"", false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(hfe::hasSignature(bytes), c.hfe) << c.bytes;
  }
}

}  // namespace
}  // namespace tonarc

namespace tonarc {
namespace {

// Found by fuzzing: an extent whose stored length leaves out the end of side
// 1's interleaved bytes read past them. Such a side is now left undecoded.
TEST(HfeSides, AnExtentThatUnderstatesItsSidesReadsNothingPastTheBytes) {
  std::vector<uint8_t> stored(1000, 0x4A);  // not a whole number of 512-byte blocks
  hfe::CylinderExtent extent;
  extent.length = 1000;       // 500 bytes a side: side 1 reaches byte 756 + 244
  extent.storedBytes = 1000;  // as a careless caller might put it
  for (int head = 0; head < 2; ++head) {
    hfe::SideSectors side = hfe::decodeSide(hfe::Revision::V1, stored, extent, 0, head);
    for (auto state : side.state) EXPECT_EQ(state, hfe::SectorState::Missing);
    EXPECT_TRUE(hfe::encodeSide(hfe::Revision::V1, stored, extent, 0, head, side).has_value());
  }
}

}  // namespace
}  // namespace tonarc
