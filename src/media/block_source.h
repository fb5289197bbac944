#pragma once
// A disk as a run of 512-byte logical sectors: the one interface the disk
// model reads and writes through. The floppy, raw image files, HFE images and
// the tests' fakes are sibling implementations of it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "media/diskette.h"

namespace tonarc {

// The geometry of a 720 KB disk, the only one this program reads or writes.
namespace geometry {
constexpr int kCylinders = 80;
constexpr int kHeads = 2;
constexpr int kSectorsPerTrack = 9;
constexpr int kSectors = kCylinders * kHeads * kSectorsPerTrack;  // 1440
constexpr uint32_t kBytes = kSectors * kSectorBytes;              // 737,280
}  // namespace geometry

// What an image file holds after a flush of it failed: the message says so,
// so the user knows whether anything was lost.
enum class WriteAftermath : uint8_t {
  Unknown,      // not a flush of an image file
  Unchanged,    // nothing of it was written
  PutBack,      // written in part, then put back as it was
  JournalKept,  // written in part and not put back: the next open for writing does
  UnnamedWritten,  // written in part only where no catalogue entry looks: the disk reads as before
};

// How one transfer went. The BIOS status tells the kind of failure the same
// way for every source (0x80 no disk, 0x03 write-protected, 0x04 sector not
// found, 0x10 bad CRC or any other I/O error); error is the errno where the
// OS gave one, and sector the first logical sector that failed where known.
struct BlockStatus {
  uint8_t bios = diskstatus::kOk;
  int error = 0;
  int sector = -1;
  WriteAftermath aftermath = WriteAftermath::Unknown;

  bool ok() const { return bios == diskstatus::kOk || bios == diskstatus::kCorrected; }
  static BlockStatus done() { return {}; }
  static BlockStatus failed(uint8_t bios, int sector, int error = 0) { return {bios, error, sector}; }
};

class BlockSource {
 public:
  // A removable medium is worth trying again and asking the user about (a
  // disk can be put in, cleaned, unprotected); a file's failure is final.
  enum class Medium : uint8_t { Removable, File };

  virtual ~BlockSource() = default;
  virtual Medium medium() const = 0;
  // The name the user knows the source by: a path, or "/dev/fd0".
  virtual std::string name() const = 0;
  // Sectors firstSector ... firstSector + count - 1 into out (count * 512
  // bytes). Any run within the disk, across track boundaries too.
  virtual BlockStatus read(int firstSector, int count, std::span<uint8_t> out) = 0;
  virtual BlockStatus write(int firstSector, int count, std::span<const uint8_t> in) = 0;
  // As write, for sectors that nothing on the disk names yet (the free units
  // a new tone's samples go to): a source that keeps the old bytes of what
  // it changes need not keep theirs, and puts them on the medium, whole,
  // before the other writes of the same flush. A crash in between leaves
  // them written and unnamed, as a floppy would.
  virtual BlockStatus writeUnnamed(int firstSector, int count, std::span<const uint8_t> in) {
    return write(firstSector, count, in);
  }
  // Everything written so far put on the medium before this returns. A
  // source may hold writes until then.
  virtual BlockStatus flush() = 0;
  // Drops the writes not yet flushed, where the source holds them: an
  // operation that fails leaves the disk as it was.
  virtual void discard() {}
  // Before another try after a failure.
  virtual void reset() {}
  // True for a file that records a disk's surface (an HFE image), where a
  // sector can be missing or fail its CRC as on a floppy: such a sector is
  // asked about as a bad sector, not reported as a file's failure.
  virtual bool recordsSectorDefects() const { return false; }
  // True when the source is the file at path (the same device and inode), so
  // that one image is never open twice.
  virtual bool isFile(const std::filesystem::path& path) const {
    (void)path;
    return false;
  }
};

}  // namespace tonarc
