#pragma once
// An image file in memory for tests: 1440 sectors of bytes behind the block
// source interface, counting every read, write and flush, and able to fail
// the k-th of them as a file system would (an I/O error, a full disk).

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/block_source.h"
#include "volume/disk_layout.h"
#include "volume/volume.h"

namespace tonarc::testing {

class MemoryBlocks final : public BlockSource {
 public:
  // The disk, sector L at byte 512 * L, shared with the test so it can look
  // at what was written after the volume is gone.
  explicit MemoryBlocks(std::shared_ptr<std::vector<uint8_t>> disk, Medium medium = Medium::File)
      : disk_(std::move(disk)), medium_(medium) {
    disk_->resize(kDiskBytes);
  }

  // The k-th read or write from now (1 for the next) fails, and so does
  // every one after it when `sticky` (a disk that went bad, a full disk).
  void failRead(int k, bool sticky = false) {
    failRead_ = reads + k;
    stickyRead_ = sticky;
  }
  void failWrite(int k, bool sticky = false) {
    failWrite_ = writes + k;
    stickyWrite_ = sticky;
  }
  uint8_t failStatus = diskstatus::kBadCrc;
  int failErrno = EIO;

  int reads = 0;
  int writes = 0;
  int flushes = 0;

  Medium medium() const override { return medium_; }
  std::string name() const override { return "memory.img"; }

  BlockStatus read(int firstSector, int count, std::span<uint8_t> out) override {
    ++reads;
    if (!fits(firstSector, count, out.size())) return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
    if (fails(reads, failRead_, stickyRead_)) {
      return BlockStatus::failed(failStatus, firstSector, failErrno);
    }
    std::copy_n(disk_->begin() + offset(firstSector), bytes(count), out.begin());
    return BlockStatus::done();
  }

  BlockStatus write(int firstSector, int count, std::span<const uint8_t> in) override {
    ++writes;
    if (!fits(firstSector, count, in.size())) return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
    if (fails(writes, failWrite_, stickyWrite_)) {
      return BlockStatus::failed(failStatus, firstSector, failErrno);
    }
    std::copy_n(in.begin(), bytes(count), disk_->begin() + offset(firstSector));
    return BlockStatus::done();
  }

  BlockStatus flush() override {
    ++flushes;
    if (failFlushes) return BlockStatus::failed(failStatus, -1, failErrno);
    return BlockStatus::done();
  }
  // Every flush fails with failStatus and failErrno: writes that never reach
  // the medium.
  bool failFlushes = false;

 private:
  static size_t offset(int sector) { return static_cast<size_t>(sector) * kSectorBytes; }
  static size_t bytes(int count) { return static_cast<size_t>(count) * kSectorBytes; }
  static bool fits(int first, int count, size_t buffer) {
    return first >= 0 && count >= 1 && first + count <= kDiskSectors && buffer >= bytes(count);
  }
  static bool fails(int n, int at, bool sticky) { return at > 0 && (n == at || (sticky && n > at)); }

  std::shared_ptr<std::vector<uint8_t>> disk_;
  Medium medium_;
  int failRead_ = 0;
  int failWrite_ = 0;
  bool stickyRead_ = false;
  bool stickyWrite_ = false;
};

// A volume over an image in memory, with the source kept at hand.
struct MemoryVolume {
  std::shared_ptr<std::vector<uint8_t>> disk;
  MemoryBlocks* blocks;
  std::unique_ptr<Volume> volume;

  MemoryVolume(std::vector<uint8_t> bytes, SectorPrompts& prompts,
               BlockSource::Medium medium = BlockSource::Medium::File)
      : disk(std::make_shared<std::vector<uint8_t>>(std::move(bytes))) {
    auto source = std::make_unique<MemoryBlocks>(disk, medium);
    blocks = source.get();
    volume = std::make_unique<Volume>(std::move(source), prompts);
  }
  Volume& operator*() { return *volume; }
  Volume* operator->() { return volume.get(); }
};

}  // namespace tonarc::testing
