// What the status line and a drive's Status field say when something went
// wrong: the instrument's message with the cause after it, and buttons named
// as they are shown.

#include <gtest/gtest.h>

#include <cerrno>

#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/memory_blocks.h"

namespace tonarc::testing {
namespace {

// Keys in order, 0xE0 standing for the prefix of the extended key after it.
void typeKeys(HeadlessConsole& console, const std::vector<uint8_t>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0xE0) {
      console.extended(keys[++i]);
    } else {
      console.key(keys[i]);
    }
  }
}

// The floppy's questions: the cause the device gave, where it gave one.
TEST(Messages, FloppyQuestionsSayTheDevicesReason) {
  struct Case {
    const char* what;
    uint8_t status;
    int error;
    std::string question;
  };
  const Case cases[] = {
      {"no disk", diskstatus::kTimeout, ENOMEDIUM,
       "Please insert W30/S550 disk in drive A:\\ and press [Retry]"},
      {"no device", diskstatus::kTimeout, ENOENT,
       "No such device /dev/fd0! Connect the drive and press [Retry]"},
      {"no driver", diskstatus::kTimeout, ENXIO,
       "No such device /dev/fd0! Connect the drive and press [Retry]"},
      {"bad sector", diskstatus::kBadCrc, 0, "Bad Sektor !!!"},
      {"refused device", diskstatus::kBadCrc, EACCES, "Bad Sektor !!! sector 0: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    h.floppy.failAlways(c.status);
    h.floppy.error = c.error;
    h.console.type("d\r");  // DISK
    h.console.snapshot();
    h.console.key(keys::kEsc);
    EXPECT_FALSE(h.runScript());
    const CellScreen& asking = h.console.snapshots().at(0);
    EXPECT_EQ(asking.rowText(23), messageRow(c.question));
    const std::string buttons =
        c.status == diskstatus::kBadCrc ? " Retry  Ignore " : " Retry  Cancel ";
    EXPECT_NE(asking.rowText(10).find(buttons), std::string::npos) << asking.rowText(10);
  }
}

// DRIVE 1 shows a disk in memory whose every write fails as a read-only
// image file's does, or (flushFails) whose writes never reach the medium.
struct ReadOnlyHarness : AppHarness {
  explicit ReadOnlyHarness(bool flushFails = false) {
    DiskBuilder disk;
    disk.tone(0, "PIANO", 0, 0, 2).tone(1, "BASS", 0, 2, 1).memo({"MEMO"});
    auto source =
        std::make_unique<MemoryBlocks>(std::make_shared<std::vector<uint8_t>>(disk.bytes()));
    if (flushFails) {
      source->failErrno = EIO;
      source->failFlushes = true;
    } else {
      source->failStatus = diskstatus::kWriteProtected;
      source->failErrno = EROFS;
      source->failWrite(1, true);
    }
    Panel& drive = app.drives().drive1();
    drive.volume = std::make_unique<Volume>(std::move(source), app.prompts());
    drive.imageName = "RO.SDK";
    EXPECT_TRUE(app.screen().identifyDisk());
    app.drives().active().volume->readToneAreas();
    app.screen().countUnits();
    app.screen().refreshToneLists();
  }
};

// A write the image refuses, or a flush that fails: "Error!" with the
// sector and the cause on the status line, and "Error!!!" in the drive's
// Status field, though the catalogue read back after it showed "All Right!"
// there.
TEST(Messages, ARefusedWriteSaysWhyAndMarksTheDrive) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;  // 0xE0 stands for the prefix of an extended key
    std::string message;
    bool flushFails = false;
  };
  const Case cases[] = {
      {"tone editor",
       {'\r', '\r', 'X', '\r', keys::kEsc, '\r'},
       "Error! sector 143: read-only file"},
      {"memo", {'m', '\r', 'H', '\r', keys::kEsc, '\r'}, "Error! sector 134: read-only file"},
      {"delete", {0xE0, 0x53, 0xE0, scan::kRight, '\r'}, "Error! sector 143: read-only file"},
      {"memo, the flush failing",
       {'m', '\r', 'H', '\r', keys::kEsc, '\r'},
       "Error! Input/output error",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadOnlyHarness h(c.flushFails);
    EXPECT_EQ(h.text(6, 24, 15), "All Right!     ");
    typeKeys(h.console, c.keys);
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.row(23), messageRow(c.message));
    EXPECT_EQ(h.cell(23, 1).attr, 0x8C);
    EXPECT_EQ(h.text(6, 24, 15), "Error!!!       ");
    EXPECT_EQ(h.cell(6, 24).attr, 0x47);
  }
}

// The status line speaks of the screen as it is: a message stays while
// keys change nothing, and goes once a command changes the panels or the
// line itself.
TEST(Messages, AMessageStaysUntilACommandChangesThePanels) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;  // 0xE0 stands for the prefix of an extended key
    bool stays;
  };
  const Case cases[] = {
      {"an unused key", {0xE0, scan::kF1}, true},
      {"Up without a disk", {0xE0, scan::kUp}, true},
      // A question takes the line; once answered, it gives it to the key hint.
      {"the quit dialog, Continue", {keys::kEsc, keys::kEsc}, false},
      {"the about page", {'a', 'x'}, true},
      {"Tab", {keys::kTab}, false},
  };
  const std::string said = messageRow("No disk: choose this drive's source with D first!");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    h.floppy.disk = DiskBuilder().tone(0, "PIANO", 0, 0, 2).bytes();
    h.console.type("d\r\t");  // DRIVE 1 reads the floppy; Ins on DRIVE 2
    h.console.extended(scan::kIns);
    EXPECT_FALSE(h.runScript());
    ASSERT_EQ(h.row(23), said);
    typeKeys(h.console, c.keys);
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.row(23), c.stays ? said : messageRow(messageText(Message::KeyHint)));
  }
}

}  // namespace
}  // namespace tonarc::testing
