#pragma once
// PC files: disk image files held open and locked, and the directory search
// behind the file chooser.

#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "media/block_source.h"
#include "media/file_ops.h"
#include "media/journal.h"

namespace tonarc {

// An open raw disk image file (the 1440 sectors one after the other), locked
// against other openers for as long as it is held. Move-only; closing
// releases the lock.
//
// Sectors written are held until flush(), which puts them all into the file
// through a rollback journal: a kill or a failure at any moment leaves the
// file with its old content or its new one, never a mix. An open rolls back
// what an interrupted flush left. Writes not flushed when the file is closed
// or discard() is called are dropped.
class ImageFile final : public BlockSource {
 public:
  ImageFile() = default;
  ImageFile(ImageFile&& other) noexcept;
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile() override;

  // Opens an existing file for reading and writing with sharing denied. On
  // failure the string says why, in words fit for the status line.
  // ops are the system calls that change the file (tests put a faulty set here).
  static std::variant<ImageFile, std::string> open(const std::filesystem::path& path,
                                                   FileOps& ops = systemFileOps(),
                                                   Access access = Access::Write,
                                                   LockWait wait = kNoWait);

  bool isOpen() const { return fd_ >= 0; }
  void close();
  const std::filesystem::path& path() const { return path_; }
  // Opened read-only because the file or its file system is write-protected.
  bool readOnly() const { return readOnly_; }
  // Bytes in the file now.
  uint64_t size() const;

  // As a block source: sector L at byte 512 * L. A failure carries the errno.
  Medium medium() const override { return Medium::File; }
  std::string name() const override { return path_.string(); }
  BlockStatus read(int firstSector, int count, std::span<uint8_t> out) override;
  BlockStatus write(int firstSector, int count, std::span<const uint8_t> in) override;
  // Sectors written so are put straight into the file at the next flush,
  // synced, before the others go through the journal: their old bytes are
  // kept in memory only, to put back after a failure.
  BlockStatus writeUnnamed(int firstSector, int count, std::span<const uint8_t> in) override;
  BlockStatus flush() override;
  void discard() override {
    dirty_.reset();
    unnamed_.reset();
  }
  bool isFile(const std::filesystem::path& other) const override { return sameFileAs(other); }

  // The file as it is, without the sectors written since the last flush.
  // Bytes beyond the end of the file read as zeros. False on an I/O error.
  bool readAt(uint64_t offset, std::span<uint8_t> buffer);
  // Straight into the file, past the journal and unflushed: for filling a
  // new file that takes its name only once it is whole.
  bool writeAt(uint64_t offset, std::span<const uint8_t> buffer);

  // True when both name the same file on disk (same device and inode).
  bool sameFileAs(const std::filesystem::path& other) const;

 private:
  // Writes the first `bytes` of the runs, which hold the old bytes by now,
  // back over them and syncs; false on any failure.
  bool putBack(std::span<const FileChange> runs, size_t bytes);
  ImageFile(int fd, std::filesystem::path path, std::filesystem::path journal, bool readOnly,
            FileOps& ops)
      : fd_(fd), path_(std::move(path)), journal_(std::move(journal)), readOnly_(readOnly),
        ops_(&ops) {}
  int fd_ = -1;
  std::filesystem::path path_;
  std::filesystem::path journal_;
  bool readOnly_ = false;
  FileOps* ops_ = &systemFileOps();
  // The sectors written since the last flush, at their places in a copy
  // of the disk made at the first write: a bulk write costs one memcpy per
  // run, and the flush finds its runs in order without sorting. Left
  // uninitialised: only the pages of sectors written are ever touched.
  std::unique_ptr<uint8_t[]> pending_;
  std::bitset<geometry::kSectors> dirty_;
  std::bitset<geometry::kSectors> unnamed_;  // of them, those written by writeUnnamed
};

// Case-insensitive match of a name against a DOS-style mask ("*.*", "*.WAV",
// "SONG?.MID"), or against any of several joined by ";" ("*.WAV;*.AIFF").
// As in DOS, "*.*" also matches names without an extension.
bool matchesMask(std::string_view name, std::string_view mask);

// Ordinary files (no directories, no dot files) in dir whose names match the
// mask, sorted by name case-insensitively.
std::vector<std::string> findFiles(const std::filesystem::path& dir, std::string_view mask);

// A folder's ordinary files (no directories, no dot files), read once, so
// that the searches of one command (Ins: a chooser for every file it takes,
// the tone file beside each) take from one reading of a large folder.
class FolderScan {
 public:
  explicit FolderScan(std::filesystem::path dir);
  const std::filesystem::path& dir() const { return dir_; }
  // The names matching the mask, sorted as findFiles sorts them; the first
  // `limit` of them only, for a list that shows no more.
  std::vector<std::string> matching(std::string_view mask,
                                    size_t limit = std::numeric_limits<size_t>::max()) const;
  // The file whose name is `name` but for case; of several, the first in
  // findFiles' order.
  std::optional<std::string> findIgnoringCase(std::string_view name) const;

 private:
  std::filesystem::path dir_;
  std::vector<std::string> names_;  // in the folder's own order
};

// Each folder scanned at most once for as long as this lives.
class FolderScans {
 public:
  const FolderScan& of(const std::filesystem::path& dir);

 private:
  std::map<std::filesystem::path, FolderScan> scans_;
};

}  // namespace tonarc
