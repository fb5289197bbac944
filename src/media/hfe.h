#pragma once
// HxC floppy emulator images (HFE): a disk as the cells of its tracks, MFM
// encoded, as a floppy emulator on the instrument's drive cable plays them.
// This is the codec alone, over bytes in memory: where the tracks lie in a
// file, a track's cells to the 9 sectors of each side and back, and whole
// disks to and from the bytes of a raw image. HfeFile (hfe_file.h) reads and
// writes it on a file.
//
// The file: a 512-byte header, a table of one entry per cylinder (the block
// its bytes start at, their count), and the cylinders' bytes in 512-byte
// blocks, the first 256 bytes of each block for side 0 and the other 256 for
// side 1. Each byte holds 8 cells, the first in time in its lowest bit.
// Revision 1 ("HXCPICFE") holds cells only; revision 3 ("HXCHFEV3") mixes in
// opcodes: bytes whose first four cells would all be flux reversals, which
// MFM never has.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "media/block_source.h"
#include "media/endian.h"

namespace tonarc::hfe {

constexpr size_t kBlockBytes = 512;
constexpr size_t kHeaderBytes = 512;

enum class Revision : uint8_t { V1, V3 };

// The header's fields; the rest of its block is 0xFF.
struct Header {
  std::array<char, 8> signature;  // "HXCPICFE" or "HXCHFEV3"
  uint8_t formatRevision;         // 0 for both
  uint8_t cylinders;
  uint8_t sides;
  uint8_t trackEncoding;  // a hint only: the instrument's own image holds 0xFF
  endian::Le16 bitRate;   // kbit/s
  endian::Le16 rpm;
  uint8_t interfaceMode;  // a hint only: 0xFE in the instrument's own image
  uint8_t reserved;
  endian::Le16 trackTableBlock;
  uint8_t writeAllowed;
  uint8_t singleStep;
  uint8_t track0Side0AltEncoding;
  uint8_t track0Side0Encoding;
  uint8_t track0Side1AltEncoding;
  uint8_t track0Side1Encoding;
};
static_assert(sizeof(Header) == 26 && alignof(Header) == 1);

struct TrackEntry {
  endian::Le16 block;   // where the cylinder's bytes start, in 512-byte blocks
  endian::Le16 length;  // bytes of both sides together
};
static_assert(sizeof(TrackEntry) == 4);

// The first bytes of a file name it an HFE image of either revision.
bool hasSignature(std::span<const uint8_t> firstBytes);

// Where one cylinder's bytes lie in the file. storedBytes runs from offset to
// the last byte of side 1 (the filler after it in the last block is not the
// track's).
struct CylinderExtent {
  uint64_t offset = 0;
  uint32_t length = 0;  // the table's length: length / 2 bytes a side
  uint32_t storedBytes = 0;
  uint32_t sideBytes() const { return length / 2; }
};

// The file offset of byte k of one side of a cylinder, from the cylinder's start.
constexpr uint32_t sideByteOffset(int head, uint32_t k) {
  return (k / 256) * 512 + static_cast<uint32_t>(head) * 256 + k % 256;
}

struct TableLocation {
  Revision revision = Revision::V1;
  int cylinders = 0;  // as the header counts them; the disk uses the first 80
  uint64_t offset = 0;
  size_t bytes = 0;
};

struct Layout {
  Revision revision = Revision::V1;
  int cylinders = 0;
  std::array<CylinderExtent, geometry::kCylinders> extents{};
};

// From the header block (its first 512 bytes or fewer, when the file is that
// short): where the track table lies, or why the file is refused.
std::variant<TableLocation, std::string> locateTrackTable(std::span<const uint8_t> header,
                                                          uint64_t fileSize);
// The extents of cylinders 0-79 from the table's bytes, each checked to lie
// inside the file and clear of the header, the table and one another.
std::variant<Layout, std::string> readLayout(const TableLocation& table,
                                             std::span<const uint8_t> tableBytes,
                                             uint64_t fileSize);
// Both steps over a whole file in memory.
std::variant<Layout, std::string> readLayout(std::span<const uint8_t> file);

enum class SectorState : uint8_t { Good, Missing, BadCrc };

// The sectors of one side of a cylinder. A sector with a bad CRC holds the
// bytes its data field held; a missing one holds zeros.
struct SideSectors {
  std::array<SectorState, geometry::kSectorsPerTrack> state;
  std::array<std::array<uint8_t, kSectorBytes>, geometry::kSectorsPerTrack> data{};
  bool anySync = false;  // whether the side held any MFM sync mark at all

  SideSectors() { state.fill(SectorState::Missing); }
};

// Decodes one side of a cylinder. stored holds the cylinder's bytes from its
// extent's offset (extent.storedBytes of them; fewer leaves the side
// undecoded); sectors count when their ID names this cylinder and head,
// sector 1-9, 512 bytes.
SideSectors decodeSide(Revision revision, std::span<const uint8_t> stored,
                       const CylinderExtent& extent, int cylinder, int head);

// One side of a cylinder with its marks found, its data fields read when a
// sector is asked for: for a reader of a few sectors. stored as for
// decodeSide; the reader keeps its own copy of the side's cells.
class SideReader {
 public:
  SideReader(Revision revision, std::span<const uint8_t> stored, const CylinderExtent& extent,
             int cylinder, int head);
  ~SideReader();
  SideReader(SideReader&&) noexcept;
  SideReader& operator=(SideReader&&) noexcept;

  bool anySync() const;
  // Sector 1-9: its state and its bytes, as decodeSide gives them (of two
  // good copies on a side, maybe the other).
  SectorState read(int sector, std::span<uint8_t, kSectorBytes> out);
  // All nine, as decodeSide gives them (anySync aside).
  const SideSectors& all();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes one side of a cylinder anew in stored, in the instrument's layout
// (see hfe.cpp), with as many cells as it had: good sectors with their data,
// bad ones again bad (a missing sector's place is left as gap), only that
// side's bytes changed. An error when the side is too short for nine sectors
// or a revision 3 track leaves no room for its cells.
std::optional<std::string> encodeSide(Revision revision, std::span<uint8_t> stored,
                                      const CylinderExtent& extent, int cylinder, int head,
                                      const SideSectors& sides);

// A disk decoded from a whole HFE file: 1440 sectors and the state of each.
struct DecodedDisk {
  std::vector<uint8_t> bytes;  // geometry::kBytes
  std::vector<SectorState> states;
  std::vector<int> badSectors() const;
};

// Refuses what readLayout refuses, and a file with no MFM sync on any of its
// tracks (no MFM disk at all). A track without one is nine missing sectors.
std::variant<DecodedDisk, std::string> decodeDisk(std::span<const uint8_t> file);

// A new revision 1 file from the bytes of a raw image (zeros after a short
// one; at most geometry::kBytes are taken): 80 cylinders, as many as the
// disk has (the instrument's own image has 82, the last two unformatted and
// read by nothing), in the instrument's track layout.
std::vector<uint8_t> encodeDisk(std::span<const uint8_t> raw);

// encodeDisk's file in pieces, for a writer that has the disk a cylinder at
// a time: the header and track table, then each cylinder's blocks in order.
constexpr size_t kNewHeadBytes = 2 * kBlockBytes;
constexpr size_t kNewCylinderBytes = 49 * kBlockBytes;
void newFileHead(std::span<uint8_t, kNewHeadBytes> out);
// sectors: the cylinder's 18, side 0's nine first; any not given are zeros.
void encodeNewCylinder(int cylinder, std::span<const uint8_t> sectors,
                       std::span<uint8_t, kNewCylinderBytes> out);

}  // namespace tonarc::hfe
