#pragma once
// A disk held in memory as a block source: for making the bytes of a new
// image before it becomes a file, and for feeding fuzzers.

#include <algorithm>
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

}  // namespace tonarc
