#pragma once
// The full-screen program doing one tone command on a disk, for the tests
// that hold a batch command to what the screen writes for the same choice:
// the disk on the floppy of drive 1 (an image file in drive 2 for C), the
// bar on a slot, then the command's keys.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/app_harness.h"

namespace tonarc::testing {

struct ScreenRun : AppHarness {
  static constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kIns = 0x52,
                           kDel = 0x53;

  // `disk` on the floppy, the bar on `slot` (0-31) of drive 1.
  explicit ScreenRun(std::vector<uint8_t> disk, int slot = 0) {
    floppy.disk = std::move(disk);
    console.type("d\r");
    select(slot);
    settle();
  }

  // '^' 'v' '<' '>' are the arrow keys, '#' is Del, '+' Ins, '@' takes a
  // snapshot; every other character is that key. Runs what is typed.
  void keys(std::string_view script) {
    for (char k : script) {
      switch (k) {
        case '^':
          console.extended(kUp);
          break;
        case 'v':
          console.extended(kDown);
          break;
        case '<':
          console.extended(kLeft);
          break;
        case '>':
          console.extended(kRight);
          break;
        case '#':
          console.extended(kDel);
          break;
        case '+':
          console.extended(kIns);
          break;
        case '@':
          console.snapshot();
          break;
        default:
          console.key(static_cast<uint8_t>(k));
      }
    }
    settle();
  }

  // Drive 2 reads `image` as D_IMAGES/TARGET.SDK with its bar on `slot`;
  // drive 1 stays the active one.
  void imageInDrive2(const std::vector<uint8_t>& image, int slot) {
    home.write("D_IMAGES/TARGET.SDK", image);
    console.key('\t');
    keys("d>\r\r");
    select(slot);
    keys("\t");
  }
  // The image of drive 2 as its file holds it, once the panel let it go.
  std::vector<uint8_t> drive2Image() {
    app.drives().drive2().volume.reset();
    return ScratchDir::read(home.path() / "D_IMAGES" / "TARGET.SDK");
  }

  std::filesystem::path waves() const { return home.path() / "WAVES"; }

 private:
  void select(int slot) {
    if (slot >= 16) {
      console.extended(kRight);
      slot -= 16;
    }
    for (int k = 0; k < slot; ++k) console.extended(kDown);
  }
  void settle() { EXPECT_FALSE(runScript()); }
};

}  // namespace tonarc::testing
