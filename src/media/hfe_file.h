#pragma once
// An HFE image file (the track-level images of HxC-type floppy emulators) as
// a block source beside the floppy and the raw image file, and the
// conversions between HFE and raw image bytes. The codec is in hfe.h.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "media/block_source.h"
#include "media/file_ops.h"
#include "media/journal.h"
#include "media/hfe.h"

namespace tonarc {

// True when the file's first bytes (8 are enough) are an HFE signature.
bool looksLikeHfe(std::span<const uint8_t> firstBytes);

// A raw image decoded from an HFE file. A bad sector (missing, or failing
// its CRC) holds zeros or the bytes its data field held, as it is listed.
struct RawFromHfe {
  std::vector<uint8_t> image;  // geometry::kBytes
  std::vector<int> badSectors;
};
// Refuses a damaged or foreign file with the reason, as HfeFile::open does.
std::variant<RawFromHfe, std::string> rawFromHfe(std::span<const uint8_t> hfeBytes);
// A revision 1 HFE file of the sectors of a raw image, in the instrument's
// track layout. A short image is taken as ending in zeros; more than
// geometry::kBytes is refused.
std::variant<std::vector<uint8_t>, std::string> hfeFromRaw(std::span<const uint8_t> rawBytes);

// A sector that is missing reads as kSectorNotFound, one whose CRC fails as
// kBadCrc, with the logical sector in the status; the buffer then holds what
// could be read (the others of the run, the failing CRC's bytes). A write
// encodes its sectors' sides anew at once and reads back as written; as
// with raw images, the file gets them at flush(), through the rollback
// journal (journal.h), the changed cylinders' bytes and no others, and
// discard() drops them. The file is held open and locked as long as the
// object lives.
class HfeFile final : public BlockSource {
 public:
  // Opens an existing file for reading and writing (read-only if it may
  // not be written), with sharing denied, rolling back what an interrupted
  // flush left. On failure the string says why, in words fit for the
  // status line. ops are the system calls that change the file (tests put a
  // faulty set here).
  static std::variant<std::unique_ptr<HfeFile>, std::string> open(const std::filesystem::path& path,
                                                                  FileOps& ops = systemFileOps(),
                                                                  Access access = Access::Write,
                                                                  LockWait wait = kNoWait);
  // Writes a new revision 1 file at path (replacing one there) from a raw
  // image's bytes through a SafeFile, and opens it.
  static std::variant<std::unique_ptr<HfeFile>, std::string> create(
      const std::filesystem::path& path, std::span<const uint8_t> rawBytes,
      FileOps& ops = systemFileOps());

  ~HfeFile() override;
  HfeFile(const HfeFile&) = delete;
  HfeFile& operator=(const HfeFile&) = delete;

  Medium medium() const override { return Medium::File; }
  std::string name() const override { return path_.string(); }
  BlockStatus read(int firstSector, int count, std::span<uint8_t> out) override;
  BlockStatus write(int firstSector, int count, std::span<const uint8_t> in) override;
  BlockStatus flush() override;
  void discard() override;
  // Forgets what was read (not what was written), so that a retry reads
  // the file again.
  void reset() override;
  bool isFile(const std::filesystem::path& path) const override;
  bool recordsSectorDefects() const override { return true; }

  bool readOnly() const { return readOnlyError_ != 0; }
  hfe::Revision revision() const { return layout_.revision; }

 private:
  struct Cylinder {
    // The cylinder's bytes as the file holds them, or will after a flush
    // (changed); filled by the read and so not zeroed before it. None when
    // the file is only read: its two readers are made at once.
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    bool changed = false;
    std::array<std::optional<hfe::SideReader>, geometry::kHeads> sides;
    std::span<uint8_t> stored() { return {bytes.get(), size}; }
  };

  HfeFile(int fd, std::filesystem::path path, std::filesystem::path journal, int readOnlyError,
          FileOps& ops)
      : fd_(fd), readOnlyError_(readOnlyError), path_(std::move(path)),
        journal_(std::move(journal)), ops_(&ops) {}

  // The cylinder read and a side's reader, or null and the errno.
  Cylinder* cylinder(int c, int& error);
  hfe::SideReader* side(int c, int head, int& error);

  int fd_ = -1;
  int readOnlyError_ = 0;  // the errno that refused writing, or 0
  std::filesystem::path path_;
  std::filesystem::path journal_;
  FileOps* ops_;
  hfe::Layout layout_;
  std::array<std::unique_ptr<Cylinder>, geometry::kCylinders> cylinders_;
  // The bytes of the cylinder being read, when the file is only read (its
  // cylinders then keep no bytes of their own).
  std::unique_ptr<uint8_t[]> scratch_;
  size_t scratchSize_ = 0;
  // The cylinders kept when the file is only read, oldest at nextRecent_
  // (-1: none there yet).
  std::array<int, 4> recentlyRead_{-1, -1, -1, -1};
  size_t nextRecent_ = 0;
};

}  // namespace tonarc
