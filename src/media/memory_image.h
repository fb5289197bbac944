#pragma once
// Disks held in memory as block sources: one for making the bytes of a new
// image before it becomes a file, and for feeding fuzzers; one for an image
// read whole from a stream (standard input) by a command that only reads it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/block_source.h"

namespace tonarc {

class MemoryImage final : public BlockSource {
 public:
  // A disk of zeros.
  MemoryImage() : bytes_(geometry::kBytes, 0) {}
  // Shorter bytes are taken as ending in zeros.
  explicit MemoryImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    bytes_.resize(geometry::kBytes, 0);
  }
  Medium medium() const override { return Medium::File; }
  std::string name() const override { return "memory"; }
  BlockStatus read(int firstSector, int count, std::span<uint8_t> out) override {
    if (!fits(firstSector, count, out.size())) {
      return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
    }
    std::copy_n(bytes_.begin() + offset(firstSector), length(count), out.begin());
    return BlockStatus::done();
  }
  BlockStatus write(int firstSector, int count, std::span<const uint8_t> in) override {
    if (!fits(firstSector, count, in.size())) {
      return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
    }
    std::copy_n(in.begin(), length(count), bytes_.begin() + offset(firstSector));
    return BlockStatus::done();
  }
  BlockStatus flush() override { return BlockStatus::done(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  static size_t offset(int sector) { return static_cast<size_t>(sector) * kSectorBytes; }
  static size_t length(int count) { return static_cast<size_t>(count) * kSectorBytes; }
  static bool fits(int first, int count, size_t buffer) {
    return first >= 0 && count >= 1 && first <= geometry::kSectors - count &&
           buffer >= length(count);
  }
  std::vector<uint8_t> bytes_;
};

// The sectors of an image that came from a stream, which cannot be opened
// again: nothing is ever written to it (a write fails as on a
// write-protected disk), so it needs no journal and no lock. Where the image
// recorded a disk's surface (an HFE image), `status` gives each sector's
// state as a read of it reports it (diskstatus::kSectorNotFound,
// kBadCrc), and such a sector fails its read as in the file; empty for raw
// sectors, which all read.
class HeldImage final : public BlockSource {
 public:
  // bytes: geometry::kBytes of them; status: none, or one per sector.
  HeldImage(std::string name, std::vector<uint8_t> bytes, std::vector<uint8_t> status = {})
      : name_(std::move(name)), bytes_(std::move(bytes)), status_(std::move(status)) {
    bytes_.resize(geometry::kBytes, 0);
    if (!status_.empty()) status_.resize(geometry::kSectors, diskstatus::kOk);
  }
  Medium medium() const override { return Medium::File; }
  std::string name() const override { return name_; }
  BlockStatus read(int firstSector, int count, std::span<uint8_t> out) override;
  BlockStatus write(int firstSector, int, std::span<const uint8_t>) override {
    return BlockStatus::failed(diskstatus::kWriteProtected, firstSector);
  }
  BlockStatus flush() override { return BlockStatus::done(); }
  bool recordsSectorDefects() const override { return !status_.empty(); }

 private:
  std::string name_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> status_;
};

// Everything a stream gives up to its end, at most `limit` bytes: a stream
// that has more is not taken (tooLong), so that no endless one fills the
// memory. error is the errno of a read that failed.
struct StreamBytes {
  std::vector<uint8_t> bytes;
  int error = 0;
  bool tooLong = false;
};
StreamBytes readStream(int fd, size_t limit);

}  // namespace tonarc
