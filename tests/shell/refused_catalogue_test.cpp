// Ins, C and Del on a floppy that refuses the write-back of the tone
// catalogue (write-protected, Cancel at the prompt): the drive's tone areas
// end as the disk holds them, so the panel tells the truth and no later
// write-back can put a tone on the disk that never reached it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "media/diskette.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/wave_bytes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

constexpr uint8_t kDown = 0x50, kRight = 0x4D, kIns = 0x52, kDel = 0x53;

// Drive 1 reads the floppy, drive 2 an image file; drive 1 is active.
struct Harness : AppHarness {
  void load(DiskBuilder& floppyDisk, DiskBuilder& imageDisk) {
    floppy.disk = floppyDisk.bytes();
    imageDisk.writeTo(home.path() / "D_IMAGES" / "OTHER.SDK");
    keys("d\r\td>\r\r\t");
  }
  // '>' Right, 'v' Down, 'I' Ins, 'D' Del; the rest as typed.
  void keys(std::string_view k) {
    for (char c : k) {
      if (c == '>') {
        console.extended(kRight);
      } else if (c == 'v') {
        console.extended(kDown);
      } else if (c == 'I') {
        console.extended(kIns);
      } else if (c == 'D') {
        console.extended(kDel);
      } else {
        console.key(static_cast<uint8_t>(c));
      }
    }
    EXPECT_FALSE(runScript());
  }
  std::string diskName(int slot) const {
    const uint8_t* entry = floppy.disk.data() + sectors::kToneDirectory * 512 + slot * 16;
    if (entry[tone::kBank] == tone::kFreeBank) return std::string(8, ' ');
    return std::string(reinterpret_cast<const char*>(entry), 8);
  }
};

TEST(RefusedCatalogue, TheDriveKeepsWhatTheDiskHolds) {
  struct Case {
    const char* what;
    std::function<void(DiskBuilder& floppy, DiskBuilder& image)> disks;
    std::function<void(Harness&)> files;
    std::string select;   // keys that choose the slot before the command
    std::string command;  // the command and its answers, up to its writes
    int throughFirst;     // floppy reads and writes that get through first
    std::string cancels;  // one Esc for the refused write: the first ends the command
  };
  const Case cases[] = {
      {"Ins: every block and both areas refused", [](DiskBuilder&, DiskBuilder&) {},
       [](Harness& h) { h.home.write("WAVES/A.WAV", wave16(std::vector<int16_t>(100, 4000))); }, "",
       "I\r\r>\r", 0, "\x1b"},
      {"C from the image: blocks written, both areas refused",
       [](DiskBuilder&, DiskBuilder& image) {
         image.tone(0, "SOURCE", 0, 0, 1).fillSamples(0, 0, 1, 3);
       },
       [](Harness&) {}, "", "\tc\r\r", 4, "\x1b"},
      {"Del with a move: the move written, both areas refused",
       [](DiskBuilder& floppy, DiskBuilder&) {
         floppy.tone(0, "FIRST", 0, 0, 2).tone(1, "SECOND", 0, 2, 1).tone(2, "SUB", 0, 2, 1, 1);
       },
       [](Harness&) {}, "", "D>\r", 8, "\x1b"},
      {"Del of a tone without units: both areas refused",
       [](DiskBuilder& floppy, DiskBuilder&) { floppy.tone(3, "EMPTY", 0, 0, 0); }, [](Harness&) {},
       "vvv", "D", 0, "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    DiskBuilder floppyDisk, imageDisk;
    c.disks(floppyDisk, imageDisk);
    h.load(floppyDisk, imageDisk);
    c.files(h);
    h.keys(c.select);
    h.floppy.failNext(diskstatus::kOk, c.throughFirst);
    // Five tries of each refused write before its prompt.
    h.floppy.failNext(diskstatus::kWriteProtected, 5 * static_cast<int>(c.cancels.size()));
    const std::vector<uint8_t> before = h.floppy.disk;
    h.keys(c.command + c.cancels);
    // Every refused write was answered, and the catalogue on the disk is the old one.
    EXPECT_TRUE(h.floppy.scriptUsedUp());
    EXPECT_EQ(h.row(23).find("Write protected"), std::string::npos);
    for (int s = sectors::kToneParameterArea; s <= sectors::kToneDirectory; ++s) {
      EXPECT_EQ(std::memcmp(h.floppy.disk.data() + s * 512, before.data() + s * 512, 512), 0)
          << "sector " << s;
    }

    const Panel& d1 = h.app.drives().drive1();
    const uint8_t* disk = h.floppy.disk.data();
    EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), disk + sectors::kToneParameterArea * 512,
                          kToneAreaBytes),
              0);
    EXPECT_EQ(std::memcmp(d1.volume->directoryBuffer.data(), disk + sectors::kToneDirectory * 512, 512), 0);
    for (int slot = 0; slot < 16; ++slot) {
      EXPECT_EQ(h.text(2 + slot, 41, 8), h.diskName(slot)) << "slot " << slot;
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
