#include "support/fake_diskette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tonarc::testing {

namespace {

// Byte offset of a track-contained run, or -1 (and a test failure) when the
// caller broke the rules the BIOS sets.
long runOffset(Chs at, int count, size_t bufferBytes) {
  bool valid = at.cylinder >= 0 && at.cylinder < kCylinders && at.head >= 0 && at.head < kHeads &&
               at.sector >= 1 && count >= 1 && at.sector + count - 1 <= kSectorsPerTrack &&
               bufferBytes >= static_cast<size_t>(count) * kSectorBytes;
  if (!valid) {
    ADD_FAILURE() << "bad floppy request: C" << at.cylinder << " H" << at.head << " S" << at.sector
                  << " x" << count << ", buffer " << bufferBytes;
    return -1;
  }
  long logical = (at.cylinder * kHeads + at.head) * kSectorsPerTrack + at.sector - 1;
  return logical * kSectorBytes;
}

bool transfers(uint8_t status) {
  return status == diskstatus::kOk || status == diskstatus::kCorrected;
}

}  // namespace

void FakeDiskette::failNext(uint8_t status, int times) {
  for (int i = 0; i < times; ++i) script_.push_back(status);
}

uint8_t FakeDiskette::nextStatus() {
  if (script_.empty()) return steady_;
  uint8_t status = script_.front();
  script_.pop_front();
  return status;
}

uint8_t FakeDiskette::read(Chs at, int count, std::span<uint8_t> buffer) {
  ++reads;
  log.push_back({false, at, count});
  long offset = runOffset(at, count, buffer.size());
  if (offset < 0) return diskstatus::kSectorNotFound;
  uint8_t status = nextStatus();
  if (transfers(status)) {
    std::copy_n(disk.begin() + offset, count * kSectorBytes, buffer.begin());
  } else if (scribbleOnFailedReads) {
    std::fill_n(buffer.begin(), count * kSectorBytes, uint8_t{0xE5});
  }
  return status;
}

uint8_t FakeDiskette::write(Chs at, int count, std::span<const uint8_t> buffer) {
  ++writes;
  log.push_back({true, at, count});
  long offset = runOffset(at, count, buffer.size());
  if (offset < 0) return diskstatus::kSectorNotFound;
  uint8_t status = nextStatus();
  if (transfers(status)) {
    std::copy_n(buffer.begin(), count * kSectorBytes, disk.begin() + offset);
  }
  return status;
}

}  // namespace tonarc::testing
