#include "media/hfe.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tonarc::hfe {

// The instrument's own track, as the fixture w30-blank-from-instrument.hfe
// (a blank disk the W-30 formatted) holds every one of its 160: 100,032
// cells a side (6,252 MFM bytes: 250 kbit/s at 300 rpm), no index mark, the
// byte grid 6 cells after the index:
//
//   gap 1   32 x 4E (the first reads CE: the index)   (cells 6-517)
//   nine times, 658 bytes:
//           12 x 00, A1 A1 A1 (sync), FE, C H R N=2, CRC
//           22 x 4E
//           12 x 00, A1 A1 A1 (sync), FB, 512 data bytes, CRC
//           84 x 4E
//   gap 4   296 x 4E, then 26 cells of filler to the end of the track
//
// so the ID marks sit at cells 758 + 10,528 k and the data marks 704 cells
// after them (a data field the instrument rewrote later can sit a few cells
// off: those of cylinder 0 side 0 lie 8 cells later). Sector order:
// cylinders 0-7 (the header, the FAT, the catalogue) are interleaved 2:1,
// 1 6 2 7 3 8 4 9 5, the rest run 1 2 ... 9; each track starts one place
// earlier in its order than the track before it (side 1 after side 0, then
// the next cylinder), so cylinder 0 side 0 starts with sector 5, side 1 with
// 9, cylinder 8 side 0 with 2. Slot k of track t = 2 cylinder + head holds
// order[(k + 8 - t) mod 9].
//
// A side rewritten here gets exactly this, whatever layout it had, and keeps
// its cell count: gap 4 (4E to the end) takes up the difference.

namespace {

constexpr int kSectors = geometry::kSectorsPerTrack;
constexpr int kGap1Bytes = 32;
constexpr int kSyncZeros = 12;
constexpr int kGap2Bytes = 22;
constexpr int kGap3Bytes = 84;
constexpr int kSlotBytes =
    kSyncZeros + 3 + 1 + 4 + 2 + kGap2Bytes + kSyncZeros + 3 + 1 + kSectorBytes + 2 + kGap3Bytes;
static_assert(kSlotBytes == 658);
// The byte grid starts 6 cells after the index: the track's first cells are
// the last 6 of a gap byte that began before it.
constexpr int kLeadCells = 6;
constexpr uint32_t kLayoutCells = kLeadCells + (kGap1Bytes + kSectors * kSlotBytes) * 16;
// Some gap 4 at least, so that the last CRC is followed by a gap byte.
constexpr uint32_t kShortestSide = kLayoutCells + 16;

// A data mark further than this from the end of its ID field is not taken as
// that sector's: the ID of the sector after it was lost, not the data.
constexpr uint64_t kIdToDataCells = 64 * 16;

constexpr uint8_t kIdMark = 0xFE;
constexpr uint8_t kDataMark = 0xFB;
constexpr uint8_t kDeletedDataMark = 0xF8;
constexpr uint8_t kGapByte = 0x4E;

constexpr uint8_t reverseBits(uint8_t v) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((v >> i) & 1) << (7 - i)));
  return r;
}

constexpr uint16_t reverse16(uint16_t v) {
  return static_cast<uint16_t>((reverseBits(static_cast<uint8_t>(v)) << 8) |
                               reverseBits(static_cast<uint8_t>(v >> 8)));
}

// The A1 sync with its missing clock, 0x4489 in time order, here as the
// file holds cells: the first in the lowest bit.
constexpr uint16_t kSync = reverse16(0x4489);

// Revision 3 opcodes, as the file's bytes hold them (their bits in time
// order read F0-F4).
constexpr uint8_t kOpcodeNibble = 0x0F;
constexpr uint8_t kNop = reverseBits(0xF0);
constexpr uint8_t kSetIndex = reverseBits(0xF1);
constexpr uint8_t kSetBitRate = reverseBits(0xF2);
constexpr uint8_t kSkipBits = reverseBits(0xF3);
constexpr uint8_t kRandom = reverseBits(0xF4);

struct Tables {
  std::array<uint16_t, 256> crc{};
  // The CRC of a byte followed by 1, 2 or 3 zero bytes: four bytes a step.
  std::array<uint16_t, 256> crc2{};
  std::array<uint16_t, 256> crc3{};
  std::array<uint16_t, 256> crc4{};
  // Data bits of the first and second half of a 16-cell word.
  std::array<uint8_t, 256> dataHigh{};
  std::array<uint8_t, 256> dataLow{};
  // 16 cells of a byte, after a byte whose last data bit was 0 or 1.
  std::array<std::array<uint16_t, 256>, 2> encode{};
  // The bit offsets k in a byte at which a sync could begin, judged by
  // that byte (syncStarts) and by the byte after it (syncThrough).
  std::array<uint8_t, 256> syncStarts{};
  std::array<uint8_t, 256> syncThrough{};
};

constexpr Tables makeTables() {
  Tables t;
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b)
      c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
    t.crc[i] = c;
    // Cells c7 d7 c6 d6 ... from bit 0: the data bits are the odd ones.
    uint8_t nibble = 0;
    for (int j = 0; j < 4; ++j)
      nibble = static_cast<uint8_t>(nibble | (((i >> (2 * j + 1)) & 1) << (3 - j)));
    t.dataHigh[i] = static_cast<uint8_t>(nibble << 4);
    t.dataLow[i] = nibble;
    for (int previous = 0; previous < 2; ++previous) {
      uint16_t cells = 0;
      int last = previous;
      for (int j = 0; j < 8; ++j) {
        int bit = (i >> (7 - j)) & 1;
        int clock = (last == 0 && bit == 0) ? 1 : 0;
        cells = static_cast<uint16_t>(cells | (clock << (2 * j)) | (bit << (2 * j + 1)));
        last = bit;
      }
      t.encode[previous][i] = cells;
    }
  }
  auto zeroAfter = [&t](uint16_t c) { return static_cast<uint16_t>((c << 8) ^ t.crc[c >> 8]); };
  for (int i = 0; i < 256; ++i) {
    t.crc2[i] = zeroAfter(t.crc[i]);
    t.crc3[i] = zeroAfter(t.crc2[i]);
    t.crc4[i] = zeroAfter(t.crc3[i]);
  }
  for (int k = 0; k < 8; ++k) {
    uint32_t placed = uint32_t{kSync} << k;
    t.syncThrough[(placed >> 8) & 0xFF] |= static_cast<uint8_t>(1 << k);
    for (int b = 0; b < 256; ++b) {
      if (((b ^ placed) & (0xFF << k) & 0xFF) == 0) t.syncStarts[b] |= static_cast<uint8_t>(1 << k);
    }
  }
  return t;
}

constexpr Tables kTables = makeTables();

constexpr uint16_t crcOf(std::span<const uint8_t> bytes, uint16_t crc = 0xFFFF) {
  for (uint8_t b : bytes) crc = static_cast<uint16_t>((crc << 8) ^ kTables.crc[(crc >> 8) ^ b]);
  return crc;
}

// The CRC after the three A1 bytes of a sync, where every field's CRC starts.
constexpr std::array<uint8_t, 3> kSyncBytes = {0xA1, 0xA1, 0xA1};
constexpr uint16_t kCrcAfterSync = crcOf(kSyncBytes);
static_assert(kCrcAfterSync == 0xCDB4);

// The data bits of every 16-cell word: one look-up a byte (one for each
// half of the word makes reading a sector a fifth slower).
struct DataTable {
  std::array<uint8_t, 65536> data{};
};
constexpr DataTable makeDataTable() {
  DataTable t;
  for (int i = 0; i < 65536; ++i) {
    t.data[i] = kTables.dataHigh[i & 0xFF] | kTables.dataLow[i >> 8];
  }
  return t;
}
constexpr DataTable kDataTable = makeDataTable();

// The data byte of the 16 cells in the low bits of word.
uint8_t dataOf(uint32_t word) { return kDataTable.data[word & 0xFFFF]; }

// ---- Cells of one side ----------------------------------------------------

// The cells of one side, first in time in bit 0 of byte 0, followed by its
// first cells again, so that a field across the index reads whole, and by
// zero bytes, so that a word can be taken anywhere up to the end.
class CellRing {
 public:
  // Enough of the start again for a data field whose sync begins just
  // before the end.
  static constexpr uint64_t kWrapCells = 1152 * 8;
  static constexpr size_t kPadding = 8;

  // Room for at most `cells` cells; past what is written, zeros once closed.
  explicit CellRing(uint64_t cells)
      : size_(cells / 8 + 1 + kWrapCells / 8 + 1 + kPadding),
        bytes_(std::make_unique_for_overwrite<uint8_t[]>(size_)) {}

  uint32_t cells() const { return cells_; }
  uint64_t total() const { return total_; }
  const uint8_t* data() const { return bytes_.get(); }

  uint16_t word(uint64_t at) const {
    return static_cast<uint16_t>(endian::le32(data() + at / 8) >> (at % 8));
  }

  // Up to 8 cells, the first in bit 0.
  void append(uint32_t bits, int count) {
    bits = (bits & ((1u << count) - 1)) << (total_ % 8);
    uint8_t* p = bytes_.get() + total_ / 8;
    p[0] = static_cast<uint8_t>(total_ % 8 == 0 ? bits : p[0] | bits);
    p[1] = static_cast<uint8_t>(bits >> 8);  // a byte not yet written
    total_ += static_cast<uint64_t>(count);
  }
  // 256 bytes of a side's block, on the byte grid of the ring: a copy of a
  // size known here, which the compiler does in a few wide moves.
  void appendBlockHalf(const uint8_t* half) {
    std::memcpy(bytes_.get() + total_ / 8, half, 256);
    total_ += 256 * 8;
  }
  void appendBytes(std::span<const uint8_t> bytes) {
    if (total_ % 8 == 0) {
      std::memcpy(bytes_.get() + total_ / 8, bytes.data(), bytes.size());
      total_ += uint64_t{bytes.size()} * 8;
      return;
    }
    for (uint8_t b : bytes) append(b, 8);
  }
  // The side's cells are all in: add the copy of its start, then zeros.
  void close() {
    cells_ = static_cast<uint32_t>(total_);
    uint64_t wrap = std::min<uint64_t>(cells_, kWrapCells);
    appendBytes(std::span(bytes_.get(), wrap / 8));
    if (wrap % 8 != 0) append(bytes_[wrap / 8], static_cast<int>(wrap % 8));
    size_t used = (total_ + 7) / 8;
    std::memset(bytes_.get() + used, 0, size_ - used);
  }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> bytes_;
  uint32_t cells_ = 0;
  uint64_t total_ = 0;
};

uint64_t load64(const uint8_t* p) {
  return endian::le32(p) | (uint64_t{endian::le32(p + 4)} << 32);
}

// The data bytes of out.size() MFM bytes whose cells begin at `at`, and
// their CRC after a sync. A field's MFM bytes all lie at one bit offset to
// the ring's bytes, so they are taken four at a time.
uint16_t readField(const CellRing& ring, uint64_t at, std::span<uint8_t> out) {
  const uint8_t* p = ring.data() + at / 8;
  const unsigned shift = at % 8;
  uint16_t crc = kCrcAfterSync;
  size_t i = 0;
  for (; i + 4 <= out.size(); i += 4, p += 8) {
    uint64_t wide = load64(p) >> shift;
    wide |= (uint64_t{p[8]} << 1) << (63 - shift);  // no shift by 64 when shift is 0
    uint8_t a = dataOf(static_cast<uint32_t>(wide));
    uint8_t b = dataOf(static_cast<uint32_t>(wide >> 16));
    uint8_t c = dataOf(static_cast<uint32_t>(wide >> 32));
    uint8_t d = dataOf(static_cast<uint32_t>(wide >> 48));
    out[i] = a;
    out[i + 1] = b;
    out[i + 2] = c;
    out[i + 3] = d;
    crc = static_cast<uint16_t>(kTables.crc4[(crc >> 8) ^ a] ^ kTables.crc3[(crc & 0xFF) ^ b] ^
                                kTables.crc2[c] ^ kTables.crc[d]);
  }
  for (; i < out.size(); ++i, p += 2) {
    uint8_t a = dataOf(static_cast<uint32_t>(endian::le32(p) >> shift));
    out[i] = a;
    crc = static_cast<uint16_t>((crc << 8) ^ kTables.crc[(crc >> 8) ^ a]);
  }
  return crc;
}

// One side's bytes, in order, out of the cylinder's blocks.
std::vector<uint8_t> gatherSide(std::span<const uint8_t> stored, uint32_t sideBytes, int head) {
  std::vector<uint8_t> side(sideBytes);
  for (uint32_t k = 0; k < sideBytes; k += 256) {
    uint32_t n = std::min<uint32_t>(256, sideBytes - k);
    std::memcpy(side.data() + k, stored.data() + sideByteOffset(head, k), n);
  }
  return side;
}

struct V3Cells {
  CellRing ring;
  bool indexMarked = false;
};

// Plays a revision 3 side's opcodes: what is left are its cells. A skip
// drops the first cells of the byte after it; weak cells (a copy
// protection's) are read as no flux, so the sector they are in fails its CRC.
V3Cells playOpcodes(std::span<const uint8_t> side) {
  V3Cells out{CellRing(uint64_t{side.size()} * 8), false};
  int skip = 0;
  size_t i = 0;
  while (i < side.size()) {
    uint8_t b = side[i];
    if ((b & kOpcodeNibble) != kOpcodeNibble || skip > 0) {
      out.ring.append(static_cast<uint32_t>(b) >> skip, 8 - skip);
      skip = 0;
      ++i;
      continue;
    }
    if (b == kSetIndex) {
      out.indexMarked = true;
      i += 1;
    } else if (b == kSetBitRate) {
      i += 2;  // the cells stay cells; their length is no matter here
    } else if (b == kSkipBits) {
      if (i + 1 < side.size()) skip = reverseBits(side[i + 1]) & 7;
      i += 2;
    } else if (b == kRandom) {
      out.ring.append(0, 8 - skip);
      skip = 0;
      i += 1;
    } else {  // kNop, and opcodes not known: no cells
      i += 1;
    }
  }
  return out;
}

// Whether stored holds every byte of both interleaved sides, whatever the
// extent claims: no side is read past the bytes given.
bool holdsBothSides(std::span<const uint8_t> stored, const CylinderExtent& extent) {
  const uint32_t sideBytes = extent.sideBytes();
  return sideBytes > 0 && stored.size() >= extent.storedBytes &&
         stored.size() >= uint64_t{sideByteOffset(1, sideBytes - 1)} + 1;
}

CellRing ringOf(Revision revision, std::span<const uint8_t> stored, const CylinderExtent& extent,
                int head) {
  const uint32_t sideBytes = extent.sideBytes();
  if (revision == Revision::V3) {
    V3Cells played = playOpcodes(gatherSide(stored, sideBytes, head));
    played.ring.close();
    return std::move(played.ring);
  }
  CellRing ring(uint64_t{sideBytes} * 8);
  uint32_t k = 0;
  for (; k + 256 <= sideBytes; k += 256)
    ring.appendBlockHalf(stored.data() + sideByteOffset(head, k));
  if (k < sideBytes) ring.appendBytes(stored.subspan(sideByteOffset(head, k), sideBytes - k));
  ring.close();
  return ring;
}

// Of the bit offsets in `maybe` of byte i, the first at which a sync begins
// in [from, end), or end. Out of the scan's loop, which most bytes pass.
[[gnu::noinline]] uint64_t syncAmong(const uint8_t* bytes, uint64_t i, uint8_t maybe, uint64_t from,
                                     uint64_t end) {
  uint32_t window = bytes[i] | (uint32_t{bytes[i + 1]} << 8) | (uint32_t{bytes[i + 2]} << 16);
  for (int k = 0; k < 8; ++k) {
    if (((maybe >> k) & 1) == 0 || ((window >> k) & 0xFFFF) != kSync) continue;
    uint64_t at = i * 8 + static_cast<uint64_t>(k);
    if (at >= from && at < end) return at;
  }
  return end;
}

// The first sync beginning at a cell in [from, end), or end. Gaps are runs
// of one MFM byte, 16 cells over and over, and are passed eight bytes a
// step: where ten bytes of the ring repeat every two, a sync beginning in
// the first eight would be one of a run of syncs, whose first one lies
// where the repeating began, before them.
uint64_t findSync(const CellRing& ring, uint64_t from, uint64_t end) {
  const uint8_t* bytes = ring.data();
  const uint64_t last = (end + 7) / 8;
  uint64_t i = from / 8;
  while (i < last) {
    if (i + 8 <= last && load64(bytes + i) == load64(bytes + i + 2)) {
      i += 8;
      continue;
    }
    for (const uint64_t stop = std::min(last, i + 8); i < stop; ++i) {
      uint8_t maybe = kTables.syncStarts[bytes[i]] & kTables.syncThrough[bytes[i + 1]];
      if (maybe == 0) continue;
      if (uint64_t at = syncAmong(bytes, i, maybe, from, end); at < end) return at;
    }
  }
  return end;
}

void keepBetter(SideSectors& side, int index, SectorState state, std::span<const uint8_t> data) {
  SectorState had = side.state[index];
  bool better =
      had == SectorState::Missing || (had == SectorState::BadCrc && state == SectorState::Good);
  if (!better) return;
  side.state[index] = state;
  std::copy(data.begin(), data.end(), side.data[index].begin());
}

// ---- The instrument's layout, written ------------------------------------

constexpr std::array<int, kSectors> kInterleaved = {1, 6, 2, 7, 3, 8, 4, 9, 5};
constexpr std::array<int, kSectors> kInOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kInterleavedCylinders = 8;

int sectorInSlot(int cylinder, int head, int slot) {
  const auto& order = cylinder < kInterleavedCylinders ? kInterleaved : kInOrder;
  int track = cylinder * 2 + head;
  return order[static_cast<size_t>(((slot + 8 - track) % kSectors + kSectors) % kSectors)];
}

// A field's CRC after its sync, four bytes a step.
uint16_t fieldCrc(std::span<const uint8_t> field) {
  uint16_t crc = kCrcAfterSync;
  size_t i = 0;
  for (; i + 4 <= field.size(); i += 4) {
    crc = static_cast<uint16_t>(kTables.crc4[(crc >> 8) ^ field[i]] ^
                                kTables.crc3[(crc & 0xFF) ^ field[i + 1]] ^
                                kTables.crc2[field[i + 2]] ^ kTables.crc[field[i + 3]]);
  }
  return crcOf(field.subspan(i), crc);
}

// MFM bytes as cells, first in time in bit 0 of the first byte, 32 cells a
// store. Kept as a local of the one function that lays out a side, so that
// its state stays in registers rather than being reloaded after each store.
struct CellSink {
  uint8_t* p;
  uint64_t pending = 0;  // cells not yet stored, the first in bit 0
  unsigned count = 0;    // how many: fewer than 32 between calls
  int lastBit = 0;       // the last data bit, which the next clock depends on

  void cells(uint32_t word, unsigned n) {
    pending |= uint64_t{word} << count;
    count += n;
    if (count >= 32) {
      endian::putLe32(p, static_cast<uint32_t>(pending));
      p += 4;
      pending >>= 32;
      count -= 32;
    }
  }
  void byte(uint8_t b) {
    cells(kTables.encode[lastBit][b], 16);
    lastBit = b & 1;
  }
  void bytes(std::span<const uint8_t> data) {
    size_t i = 0;
    for (; i + 2 <= data.size(); i += 2) {
      const uint8_t a = data[i], b = data[i + 1];
      cells(kTables.encode[lastBit][a] | uint32_t{kTables.encode[a & 1][b]} << 16, 32);
      lastBit = b & 1;
    }
    if (i < data.size()) byte(data[i]);
  }
  void repeat(uint8_t b, int n) {
    if (n <= 0) return;
    byte(b);
    const uint32_t again = kTables.encode[b & 1][b];
    int i = 1;
    for (; i + 2 <= n; i += 2) cells(again | again << 16, 32);
    if (i < n) cells(again, 16);
  }
  void sync() {
    cells(kSync, 16);
    lastBit = 1;  // A1 ends in a 1
  }
  void field(std::span<const uint8_t> field, bool spoilCrc) {
    repeat(0x00, kSyncZeros);
    sync();
    sync();
    sync();
    bytes(field);
    uint16_t crc = fieldCrc(field);
    if (spoilCrc) crc = static_cast<uint16_t>(~crc);
    byte(static_cast<uint8_t>(crc >> 8));
    byte(static_cast<uint8_t>(crc));
  }
  // Stores what is pending: up to four bytes past the cells.
  void flush() { endian::putLe32(p, static_cast<uint32_t>(pending)); }
};

// The side's cells in the instrument's layout, `cells` of them, into out,
// which has room for (cells + 7) / 8 + kCellSlack bytes: gap 4 fills what is
// left after the layout, and the cells past the end in the last byte are 0.
constexpr size_t kCellSlack = 8;

void layoutCells(uint32_t cells, int cylinder, int head, const SideSectors& sides,
                 std::span<uint8_t> out) {
  CellSink w{out.data()};
  // The grid starts with the last cells of a gap byte begun before the index.
  w.cells(kTables.encode[0][kGapByte] >> (16 - kLeadCells), kLeadCells);
  w.lastBit = kGapByte & 1;
  w.repeat(kGapByte, kGap1Bytes);
  for (int slot = 0; slot < kSectors; ++slot) {
    int r = sectorInSlot(cylinder, head, slot);
    SectorState state = sides.state[static_cast<size_t>(r - 1)];
    if (state == SectorState::Missing) {
      w.repeat(kGapByte, kSlotBytes);
      continue;
    }
    std::array<uint8_t, 5> id = {kIdMark, static_cast<uint8_t>(cylinder),
                                 static_cast<uint8_t>(head), static_cast<uint8_t>(r), 2};
    w.field(id, false);
    w.repeat(kGapByte, kGap2Bytes);
    std::array<uint8_t, 1 + kSectorBytes> data;
    data[0] = kDataMark;
    const auto& bytes = sides.data[static_cast<size_t>(r - 1)];
    std::copy(bytes.begin(), bytes.end(), data.begin() + 1);
    w.field(data, state == SectorState::BadCrc);
    w.repeat(kGapByte, kGap3Bytes);
  }
  // kShortestSide leaves at least one gap byte here.
  w.repeat(kGapByte, static_cast<int>((cells - kLayoutCells + 15) / 16));
  w.flush();
  if (unsigned odd = cells % 8; odd != 0) {
    out[cells / 8] = static_cast<uint8_t>(out[cells / 8] & ((1u << odd) - 1));
  }
}

std::vector<uint8_t> layoutCells(uint32_t cells, int cylinder, int head, const SideSectors& sides) {
  std::vector<uint8_t> out((cells + 7) / 8 + kCellSlack);
  layoutCells(cells, cylinder, head, sides, out);
  out.resize((cells + 7) / 8);
  return out;
}

void scatterSide(std::span<uint8_t> stored, int head, std::span<const uint8_t> side) {
  for (uint32_t k = 0; k < side.size(); k += 256) {
    uint32_t n = std::min<uint32_t>(256, static_cast<uint32_t>(side.size()) - k);
    std::memcpy(stored.data() + sideByteOffset(head, k), side.data() + k, n);
  }
}

std::string cylinderText(size_t c) { return "cylinder " + std::to_string(c); }

}  // namespace

// ---- The file's layout ----------------------------------------------------

bool hasSignature(std::span<const uint8_t> firstBytes) {
  if (firstBytes.size() < 8) return false;
  return std::memcmp(firstBytes.data(), "HXCPICFE", 8) == 0 ||
         std::memcmp(firstBytes.data(), "HXCHFEV3", 8) == 0;
}

std::variant<TableLocation, std::string> locateTrackTable(std::span<const uint8_t> header,
                                                          uint64_t fileSize) {
  if (header.size() < 8 || !hasSignature(header)) return std::string("Not an HFE image");
  if (header.size() < sizeof(Header) || fileSize < kHeaderBytes) {
    return std::string("HFE image is cut short: its header is incomplete");
  }
  Header h;
  std::memcpy(&h, header.data(), sizeof h);
  bool v3 = std::memcmp(h.signature.data(), "HXCHFEV3", 8) == 0;
  if (h.formatRevision != 0) {
    return std::string("HFE image of a revision not known (") + (v3 ? "HXCHFEV3" : "HXCPICFE") +
           " " + std::to_string(h.formatRevision) + ")";
  }
  TableLocation table;
  table.revision = v3 ? Revision::V3 : Revision::V1;
  table.cylinders = h.cylinders;
  table.offset = uint64_t{h.trackTableBlock.get()} * kBlockBytes;
  table.bytes = size_t{h.cylinders} * sizeof(TrackEntry);
  if (table.cylinders < geometry::kCylinders) {
    return "HFE image holds " + std::to_string(table.cylinders) + " cylinders; a W-30 disk has 80";
  }
  if (table.offset < kHeaderBytes)
    return std::string("HFE image is damaged: its track table overlaps the header");
  if (table.offset + table.bytes > fileSize) {
    return std::string("HFE image is cut short: its track table lies past the end");
  }
  return table;
}

std::variant<Layout, std::string> readLayout(const TableLocation& table,
                                             std::span<const uint8_t> tableBytes,
                                             uint64_t fileSize) {
  if (tableBytes.size() < size_t{geometry::kCylinders} * sizeof(TrackEntry)) {
    return std::string("HFE image is cut short: its track table lies past the end");
  }
  Layout layout;
  layout.revision = table.revision;
  layout.cylinders = table.cylinders;
  for (size_t c = 0; c < layout.extents.size(); ++c) {
    TrackEntry entry;
    std::memcpy(&entry, tableBytes.data() + c * sizeof entry, sizeof entry);
    CylinderExtent& e = layout.extents[c];
    e.offset = uint64_t{entry.block.get()} * kBlockBytes;
    e.length = entry.length.get();
    if (e.sideBytes() == 0) return "HFE image is damaged: " + cylinderText(c) + " has length 0";
    e.storedBytes = sideByteOffset(1, e.sideBytes() - 1) + 1;
    if (e.offset + e.storedBytes > fileSize) {
      return "HFE image is cut short: " + cylinderText(c) + " lies past the end";
    }
    // A write to such a cylinder would overwrite what the file needs.
    if (e.offset < kHeaderBytes) {
      return "HFE image is damaged: " + cylinderText(c) + " overlaps the header";
    }
    if (e.offset < table.offset + table.bytes && table.offset < e.offset + e.storedBytes) {
      return "HFE image is damaged: " + cylinderText(c) + " overlaps the track table";
    }
  }
  std::array<size_t, geometry::kCylinders> byOffset;
  for (size_t c = 0; c < byOffset.size(); ++c) byOffset[c] = c;
  auto before = [&](size_t a, size_t b) {
    uint64_t x = layout.extents[a].offset;
    uint64_t y = layout.extents[b].offset;
    return x < y || (x == y && a < b);
  };
  // Files hold their cylinders in order, as a rule.
  if (!std::is_sorted(byOffset.begin(), byOffset.end(), before)) {
    std::sort(byOffset.begin(), byOffset.end(), before);
  }
  for (size_t i = 1; i < byOffset.size(); ++i) {
    const CylinderExtent& lower = layout.extents[byOffset[i - 1]];
    if (lower.offset + lower.storedBytes > layout.extents[byOffset[i]].offset) {
      return "HFE image is damaged: " + cylinderText(byOffset[i - 1]) + " and " +
             cylinderText(byOffset[i]) + " share bytes";
    }
  }
  return layout;
}

std::variant<Layout, std::string> readLayout(std::span<const uint8_t> file) {
  auto located = locateTrackTable(file.first(std::min(file.size(), kHeaderBytes)), file.size());
  if (auto* error = std::get_if<std::string>(&located)) return *error;
  const auto& table = std::get<TableLocation>(located);
  return readLayout(table, file.subspan(table.offset, table.bytes), file.size());
}

// ---- Sides ----------------------------------------------------------------

namespace {

// A data field of a sector, found where its mark byte begins.
struct FoundField {
  int sector = 0;  // 0-8
  uint64_t mark = 0;
};

enum class DataFields : uint8_t { Read, Locate };

// Walks the marks of a side. Read: every data field read and checked into
// `read`. Locate: the data fields only noted in `located`, in the order
// met, each taken to be whole; what that misses (marks inside a field cut
// short) a Read walk finds. True when the side has any sync.
bool walkMarks(const CellRing& ring, int cylinder, int head, DataFields mode, SideSectors* read,
               std::vector<FoundField>* located) {
  const uint64_t cells = ring.cells();
  const uint64_t total = ring.total();
  bool anySync = false;
  // The ID field last read, while a data field may still follow it.
  int idSector = -1;
  uint64_t idEnd = 0;
  std::array<uint8_t, 1 + kSectorBytes + 2> field;

  uint64_t at = 0;
  while (at < cells) {
    uint64_t sync = findSync(ring, at, cells);
    if (sync >= cells) break;
    anySync = true;
    uint64_t mark = sync + 16;
    while (mark + 16 <= total && ring.word(mark) == kSync) mark += 16;
    at = mark;
    if (mark + 16 > total) break;
    uint8_t kind = dataOf(ring.word(mark));
    size_t fieldBytes = kind == kIdMark                                   ? 1 + 4 + 2
                        : (kind == kDataMark || kind == kDeletedDataMark) ? field.size()
                                                                          : 0;
    if (fieldBytes == 0 || mark + 16 * fieldBytes > total) continue;
    uint64_t end = mark + 16 * fieldBytes;

    if (kind == kIdMark) {
      idSector = -1;
      if (readField(ring, mark, std::span(field).first(fieldBytes)) != 0) continue;
      at = end;
      if (field[1] != cylinder || field[2] != head || field[4] != 2) continue;
      if (field[3] < 1 || field[3] > kSectors) continue;
      idSector = field[3] - 1;
      idEnd = end;
      continue;
    }
    bool ours = idSector >= 0 && sync - idEnd <= kIdToDataCells;
    int sector = idSector;
    idSector = -1;
    if (!ours) continue;
    if (mode == DataFields::Locate) {
      located->push_back({sector, mark});
      at = end;
      continue;
    }
    bool crcGood = readField(ring, mark, field) == 0;
    // A field cut short by a write that stopped fails its CRC, and the
    // marks of the old sectors after it are still there to be read: the
    // instrument's image has one (cylinder 60 side 0).
    if (crcGood) at = end;
    keepBetter(*read, sector, crcGood ? SectorState::Good : SectorState::BadCrc,
               std::span(field).subspan(1, kSectorBytes));
  }
  return anySync;
}

}  // namespace

struct SideReader::State {
  State(CellRing cells, int c, int h) : ring(std::move(cells)), cylinder(c), head(h) {}
  CellRing ring;
  int cylinder;
  int head;
  bool anySync = false;
  std::vector<FoundField> located;
  std::optional<SideSectors> all;
};

SideReader::SideReader(Revision revision, std::span<const uint8_t> stored,
                       const CylinderExtent& extent, int cylinder, int head) {
  bool whole = holdsBothSides(stored, extent);
  state_ = std::make_unique<State>(whole ? ringOf(revision, stored, extent, head) : CellRing(0),
                                   cylinder, head);
  if (!whole) {
    state_->all.emplace();
    return;
  }
  state_->located.reserve(2 * kSectors);
  state_->anySync =
      walkMarks(state_->ring, cylinder, head, DataFields::Locate, nullptr, &state_->located);
}

SideReader::~SideReader() = default;
SideReader::SideReader(SideReader&&) noexcept = default;
SideReader& SideReader::operator=(SideReader&&) noexcept = default;

bool SideReader::anySync() const { return state_->anySync; }

const SideSectors& SideReader::all() {
  if (!state_->all) {
    state_->all.emplace();
    walkMarks(state_->ring, state_->cylinder, state_->head, DataFields::Read, &*state_->all,
              nullptr);
  }
  return *state_->all;
}

SectorState SideReader::read(int sector, std::span<uint8_t, kSectorBytes> out) {
  size_t r = static_cast<size_t>(sector - 1);
  if (!state_->all) {
    // The first good copy, if the marks found have one; else the slow walk
    // over every field decides.
    std::array<uint8_t, 1 + kSectorBytes + 2> field;
    for (const FoundField& f : state_->located) {
      if (f.sector != static_cast<int>(r) || readField(state_->ring, f.mark, field) != 0) continue;
      std::copy_n(field.begin() + 1, kSectorBytes, out.begin());
      return SectorState::Good;
    }
  }
  const SideSectors& sides = all();
  std::copy(sides.data[r].begin(), sides.data[r].end(), out.begin());
  return sides.state[r];
}

SideSectors decodeSide(Revision revision, std::span<const uint8_t> stored,
                       const CylinderExtent& extent, int cylinder, int head) {
  SideReader reader(revision, stored, extent, cylinder, head);
  SideSectors sides = reader.all();
  sides.anySync = reader.anySync();
  return sides;
}

std::optional<std::string> encodeSide(Revision revision, std::span<uint8_t> stored,
                                      const CylinderExtent& extent, int cylinder, int head,
                                      const SideSectors& sides) {
  if (!holdsBothSides(stored, extent)) {
    return std::string("HFE track is not in memory");
  }
  uint32_t sideBytes = extent.sideBytes();
  if (revision == Revision::V1) {
    if (uint64_t{sideBytes} * 8 < kShortestSide) {
      return "HFE track too short for nine sectors (" + cylinderText(cylinder) + ")";
    }
    scatterSide(stored, head, layoutCells(sideBytes * 8, cylinder, head, sides));
    return std::nullopt;
  }

  // Revision 3: the cells as plain bytes, after an index opcode where the
  // side had one, the odd last cells behind a skip, no-ops to fill the rest.
  // Bit rates the side changed to are not kept: a double-density disk has
  // one rate, the header's.
  V3Cells old = playOpcodes(gatherSide(stored, sideBytes, head));
  uint32_t cells = static_cast<uint32_t>(old.ring.total());
  if (cells < kShortestSide) {
    return "HFE track too short for nine sectors (" + cylinderText(cylinder) + ")";
  }
  std::vector<uint8_t> cellBytes = layoutCells(cells, cylinder, head, sides);
  std::vector<uint8_t> side;
  side.reserve(sideBytes);
  if (old.indexMarked) side.push_back(kSetIndex);
  side.insert(side.end(), cellBytes.begin(), cellBytes.begin() + cells / 8);
  if (int odd = static_cast<int>(cells % 8); odd != 0) {
    side.push_back(kSkipBits);
    side.push_back(reverseBits(static_cast<uint8_t>(8 - odd)));
    side.push_back(static_cast<uint8_t>(cellBytes.back() << (8 - odd)));
  }
  if (side.size() > sideBytes) {
    return "HFE track has no room for its cells (" + cylinderText(cylinder) + ")";
  }
  side.resize(sideBytes, kNop);
  scatterSide(stored, head, side);
  return std::nullopt;
}

// ---- Disks ----------------------------------------------------------------

std::vector<int> DecodedDisk::badSectors() const {
  std::vector<int> bad;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i] != SectorState::Good) bad.push_back(static_cast<int>(i));
  }
  return bad;
}

std::variant<DecodedDisk, std::string> decodeDisk(std::span<const uint8_t> file) {
  auto read = readLayout(file);
  if (auto* error = std::get_if<std::string>(&read)) return *error;
  const Layout& layout = std::get<Layout>(read);
  DecodedDisk disk;
  disk.bytes.assign(geometry::kBytes, 0);
  disk.states.assign(geometry::kSectors, SectorState::Missing);
  bool anySync = false;
  for (int c = 0; c < geometry::kCylinders; ++c) {
    const CylinderExtent& e = layout.extents[static_cast<size_t>(c)];
    auto stored = file.subspan(e.offset, e.storedBytes);
    for (int h = 0; h < geometry::kHeads; ++h) {
      SideSectors side = decodeSide(layout.revision, stored, e, c, h);
      anySync = anySync || side.anySync;
      int first = (c * geometry::kHeads + h) * kSectors;
      for (int r = 0; r < kSectors; ++r) {
        disk.states[static_cast<size_t>(first + r)] = side.state[static_cast<size_t>(r)];
        std::copy(side.data[static_cast<size_t>(r)].begin(),
                  side.data[static_cast<size_t>(r)].end(),
                  disk.bytes.begin() + static_cast<ptrdiff_t>(first + r) * kSectorBytes);
      }
    }
  }
  if (!anySync) return std::string("HFE image holds no MFM: no track has a sync mark");
  return disk;
}

namespace {

// The instrument's track length; 80 cylinders, as many as the disk has
// (its own image has 82, the last two unformatted, which nothing reads).
constexpr uint32_t kNewSideBytes = 12504;
constexpr uint32_t kNewLength = kNewSideBytes * 2;
static_assert(kNewCylinderBytes == (kNewLength + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
constexpr uint32_t kNewFirstBlock = kNewHeadBytes / kBlockBytes;  // after the header and the track table

}  // namespace

void newFileHead(std::span<uint8_t, kNewHeadBytes> out) {
  std::fill(out.begin(), out.end(), 0xFF);
  Header h;
  std::memcpy(h.signature.data(), "HXCPICFE", 8);
  h.formatRevision = 0;
  h.cylinders = geometry::kCylinders;
  h.sides = geometry::kHeads;
  h.trackEncoding = 0x00;  // IBM MFM
  h.bitRate.set(250);
  h.rpm.set(300);
  // Left to the emulator's own setting, as in the instrument's own image.
  h.interfaceMode = 0xFE;
  h.reserved = 0x01;
  h.trackTableBlock.set(1);
  h.writeAllowed = 0xFF;
  h.singleStep = 0xFF;
  h.track0Side0AltEncoding = 0xFF;
  h.track0Side0Encoding = 0xFF;
  h.track0Side1AltEncoding = 0xFF;
  h.track0Side1Encoding = 0xFF;
  std::memcpy(out.data(), &h, sizeof h);
  for (int c = 0; c < geometry::kCylinders; ++c) {
    TrackEntry entry;
    entry.block.set(static_cast<uint16_t>(kNewFirstBlock + kNewCylinderBytes / kBlockBytes * c));
    entry.length.set(kNewLength);
    std::memcpy(out.data() + kBlockBytes + size_t(c) * sizeof entry, &entry, sizeof entry);
  }
}

void encodeNewCylinder(int cylinder, std::span<const uint8_t> sectors,
                       std::span<uint8_t, kNewCylinderBytes> out) {
  std::fill(out.begin(), out.end(), 0);
  CylinderExtent extent{0, kNewLength, 0};
  extent.storedBytes = sideByteOffset(1, kNewSideBytes - 1) + 1;
  auto stored = std::span<uint8_t>(out).first(extent.storedBytes);
  for (int head = 0; head < geometry::kHeads; ++head) {
    SideSectors side;
    side.state.fill(SectorState::Good);
    for (int r = 0; r < kSectors; ++r) {
      size_t from = size_t(head * kSectors + r) * kSectorBytes;
      if (from >= sectors.size()) continue;
      size_t n = std::min<size_t>(kSectorBytes, sectors.size() - from);
      std::copy_n(sectors.begin() + static_cast<ptrdiff_t>(from), n, side.data[size_t(r)].begin());
    }
    encodeSide(Revision::V1, stored, extent, cylinder, head, side);
  }
}

std::vector<uint8_t> encodeDisk(std::span<const uint8_t> raw) {
  std::vector<uint8_t> file(kNewHeadBytes + kNewCylinderBytes * geometry::kCylinders);
  newFileHead(std::span(file).first<kNewHeadBytes>());
  constexpr size_t kCylinderSectorBytes = size_t{geometry::kHeads} * kSectors * kSectorBytes;
  for (int c = 0; c < geometry::kCylinders; ++c) {
    const size_t from = std::min(raw.size(), size_t(c) * kCylinderSectorBytes);
    encodeNewCylinder(c, raw.subspan(from, std::min(kCylinderSectorBytes, raw.size() - from)),
                      std::span(file).subspan(kNewHeadBytes + size_t(c) * kNewCylinderBytes)
                          .first<kNewCylinderBytes>());
  }
  return file;
}

}  // namespace tonarc::hfe
