#pragma once
// An in-memory 720 KB floppy for tests: 1440 sectors of memory, and a script
// of BIOS statuses the next operations answer with.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "media/diskette.h"
#include "volume/disk_layout.h"

namespace tonarc::testing {

class FakeDiskette : public Diskette {
 public:
  struct Access {
    bool write = false;
    Chs at;
    int count = 0;
  };

  // The disk, sector L at byte 512 * L.
  std::vector<uint8_t> disk = std::vector<uint8_t>(kDiskBytes);

  // The next `times` reads or writes answer `status`. 0x00 and 0x11 transfer
  // the data; every other status leaves disk and buffer as they were (but
  // see scribbleOnFailedReads).
  void failNext(uint8_t status, int times = 1);
  // Every operation after the script has run out answers `status`
  // (0x80 for an empty drive, say); kOk puts the disk back.
  void failAlways(uint8_t status) { steady_ = status; }
  // True once every scripted status has been answered.
  bool scriptUsedUp() const { return script_.empty(); }
  void clearScript() {
    script_.clear();
    steady_ = diskstatus::kOk;
  }

  // A real drive's failed read may leave part of a sector in the buffer;
  // with this set, every failed read fills its run of the buffer with 0xE5.
  bool scribbleOnFailedReads = false;

  std::span<uint8_t> sector(int logical) {
    return std::span(disk).subspan(static_cast<size_t>(logical) * kSectorBytes, kSectorBytes);
  }

  // The reason a failed operation gives, as the device's errno (ENOENT:
  // no such device); 0 for none.
  int error = 0;
  int lastError() const override { return error; }

  int reads = 0;
  int writes = 0;
  int resets = 0;
  std::vector<Access> log;  // every read and write, in order

  void reset() override { ++resets; }
  uint8_t read(Chs at, int count, std::span<uint8_t> buffer) override;
  uint8_t write(Chs at, int count, std::span<const uint8_t> buffer) override;

 private:
  uint8_t nextStatus();
  std::deque<uint8_t> script_;
  uint8_t steady_ = diskstatus::kOk;
};

}  // namespace tonarc::testing
