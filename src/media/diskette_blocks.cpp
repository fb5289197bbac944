#include "media/diskette_blocks.h"

#include <algorithm>

namespace tonarc {

namespace {

bool transferred(uint8_t status) {
  return status == diskstatus::kOk || status == diskstatus::kCorrected;
}

class DisketteBlocks final : public BlockSource {
 public:
  DisketteBlocks(Diskette& diskette, std::string name)
      : diskette_(diskette), name_(std::move(name)) {}

  Medium medium() const override { return Medium::Removable; }
  std::string name() const override { return name_; }

  BlockStatus read(int firstSector, int count, std::span<uint8_t> out) override {
    return eachTrack(firstSector, count, out.size(), [&](Chs at, int n, size_t offset) {
      return diskette_.read(at, n, out.subspan(offset, static_cast<size_t>(n) * kSectorBytes));
    });
  }

  BlockStatus write(int firstSector, int count, std::span<const uint8_t> in) override {
    return eachTrack(firstSector, count, in.size(), [&](Chs at, int n, size_t offset) {
      return diskette_.write(at, n, in.subspan(offset, static_cast<size_t>(n) * kSectorBytes));
    });
  }

  BlockStatus flush() override {
    uint8_t status = diskette_.flush();
    return status == diskstatus::kOk ? BlockStatus::done() : BlockStatus::failed(status, -1);
  }
  void reset() override { diskette_.reset(); }

 private:
  // The BIOS service takes no run across a track boundary; a block device
  // takes the whole run at once, and only a run that fails is gone over a
  // track at a time, to say which track failed.
  template <typename Transfer>
  BlockStatus eachTrack(int firstSector, int count, size_t bytes, Transfer transfer) {
    if (firstSector < 0 || count < 1 || firstSector > geometry::kSectors - count ||
        bytes < static_cast<size_t>(count) * kSectorBytes) {
      return BlockStatus::failed(diskstatus::kSectorNotFound, firstSector);
    }
    const bool acrossTracks = firstSector / geometry::kSectorsPerTrack !=
                              (firstSector + count - 1) / geometry::kSectorsPerTrack;
    if (acrossTracks && diskette_.runsAcrossTracks() &&
        transferred(transfer(chsOfLogicalSector(firstSector), count, 0))) {
      return BlockStatus::done();
    }
    for (int sector = firstSector; sector < firstSector + count;) {
      int inTrack = geometry::kSectorsPerTrack - sector % geometry::kSectorsPerTrack;
      int n = std::min(inTrack, firstSector + count - sector);
      uint8_t status = transfer(chsOfLogicalSector(sector), n,
                                static_cast<size_t>(sector - firstSector) * kSectorBytes);
      if (!transferred(status)) return BlockStatus::failed(status, sector);
      sector += n;
    }
    return BlockStatus::done();
  }

  Diskette& diskette_;
  std::string name_;
};

}  // namespace

std::unique_ptr<BlockSource> makeDisketteBlocks(Diskette& diskette, std::string name) {
  return std::make_unique<DisketteBlocks>(diskette, std::move(name));
}

}  // namespace tonarc
