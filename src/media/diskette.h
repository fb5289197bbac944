#pragma once
// The floppy drive as the BIOS diskette service offers it: runs of 512-byte
// sectors within one track, addressed by cylinder, head and sector, each
// operation answered with a BIOS status code.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tonarc {

constexpr int kSectorBytes = 512;

namespace diskstatus {
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kWriteProtected = 0x03;
constexpr uint8_t kSectorNotFound = 0x04;
constexpr uint8_t kBadCrc = 0x10;
constexpr uint8_t kCorrected = 0x11;  // data read with corrected errors: a success
constexpr uint8_t kTimeout = 0x80;    // drive not ready, no disk
}  // namespace diskstatus

struct Chs {
  int cylinder = 0;
  int head = 0;
  int sector = 1;  // 1-based, as the BIOS counts
};

class Diskette {
 public:
  virtual ~Diskette() = default;
  virtual void reset() = 0;
  // buffer holds count * 512 bytes; the return value is the BIOS status.
  virtual uint8_t read(Chs at, int count, std::span<uint8_t> buffer) = 0;
  virtual uint8_t write(Chs at, int count, std::span<const uint8_t> buffer) = 0;
  // Puts the writes made so far on the disk and lets the drive go, so the
  // next operation sees a disk changed meanwhile. A drive that writes
  // through has nothing to do.
  virtual uint8_t flush() { return diskstatus::kOk; }
  // The errno behind the last operation's failure (ENOENT: no such device),
  // 0 when it succeeded or the drive gave no reason; for the messages.
  virtual int lastError() const { return 0; }
  // Whether one request may run on past the end of its track, over the next
  // head and cylinder (a block device, where a cylinder is one system call);
  // the BIOS service takes a track at most.
  virtual bool runsAcrossTracks() const { return false; }
};

// A 720 KB floppy reached through a block device such as /dev/fd0. The
// device is opened at the first operation and kept open until flush() or a
// reset, so a command that reads or writes the whole disk opens it once and
// syncs it once.
std::unique_ptr<Diskette> makeBlockDeviceDiskette(std::string devicePath);

// Maps an errno of a failed device operation to the BIOS status it stands for.
uint8_t biosStatusForErrno(int error, bool writing);

}  // namespace tonarc
