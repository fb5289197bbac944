#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "terminal/cp437.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "volume/format_volume.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

// D, then DISK: the floppy becomes the ActiveDrive's source.
void chooseFloppy(AppHarness& h) {
  h.console.type("d\r");
  EXPECT_FALSE(h.runScript());
}

struct PanelRows {
  std::string disk, type, source, freeA, freeB;
};

PanelRows panel(const AppHarness& h, int drive) {
  int top = drive == 1 ? 1 : 8;
  return {h.text(top, 24, 15), h.text(top + 1, 24, 15), h.text(top + 2, 24, 15),
          h.text(top + 3, 24, 15), h.text(top + 4, 24, 15)};
}

TEST(SourceSelection, ShowsAWholeSoundDiskFromTheFloppy) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(0, "PIANO 1", 0, 0, 5)
      .tone(1, "PIANO 2", 0, 0, 5, 0)
      .tone(17, "BASS", 1, 0, 3, -1, 1)
      .memo({"FIRST LINE", "second", "", "fourth", "FIFTH LINE 5"});
  h.floppy.disk = disk.bytes();
  chooseFloppy(h);

  PanelRows p = panel(h, 1);
  EXPECT_EQ(p.disk, "W-30           ");
  EXPECT_EQ(p.type, "Sound&Song disk");
  EXPECT_EQ(p.source, "Diskette       ");
  EXPECT_EQ(p.freeA, "319488 b / 5.2s");
  EXPECT_EQ(p.freeB, "368640 b / 6.0s");
  EXPECT_EQ(h.cell(1, 24).attr, 0x09);
  EXPECT_EQ(h.cell(4, 24).attr, 0x0F);

  EXPECT_EQ(h.text(2, 41, 8), "PIANO 1 ");
  EXPECT_EQ(h.text(3, 41, 8), "PIANO 2 ");
  EXPECT_EQ(h.text(4, 41, 8), "        ");
  EXPECT_EQ(h.text(3, 50, 8), "BASS    ");
  EXPECT_EQ(h.cell(2, 41).attr, 0x1B);  // the bar on tone 1
  EXPECT_EQ(h.text(0, 49, 2), " 1");
  EXPECT_EQ(h.text(19, 56, 2), "**");
  EXPECT_EQ(h.text(20, 56, 2), " 5");

  EXPECT_EQ(h.text(17, 11, 12), "FIRST LINE  ");
  EXPECT_EQ(h.text(18, 11, 12), "second      ");
  EXPECT_EQ(h.text(19, 11, 12), "            ");
  EXPECT_EQ(h.text(20, 11, 12), "fourth      ");
  EXPECT_EQ(h.text(21, 11, 12), "FIFTH LINE 5");
  EXPECT_EQ(h.text(6, 24, 15), "All Right!     ");
  EXPECT_EQ(h.floppy.writes, 0);

  // The cursor keys move over real names and details.
  h.console.extended(0x4D);
  h.console.extended(0x50);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.app.drives().drive1().selectedTone, 17);
  EXPECT_EQ(h.text(20, 45, 5), "15KHz");
  EXPECT_EQ(h.text(21, 45, 1), "B");
  EXPECT_EQ(h.text(20, 56, 2), " 3");
}

TEST(SourceSelection, DriveTwoUsesItsOwnPlaces) {
  AppHarness h;
  DiskBuilder disk;
  disk.tone(0, "DRUMS", 1, 0, 18).memo({"", "MEMO TWO"});
  h.floppy.disk = disk.bytes();
  h.console.key(0x09);
  chooseFloppy(h);
  PanelRows p = panel(h, 2);
  EXPECT_EQ(p.disk, "W-30           ");
  EXPECT_EQ(p.freeA, "442368 b / 7.2s");
  EXPECT_EQ(p.freeB, "     0 b / 0.0s");
  EXPECT_EQ(h.text(2, 61, 8), "DRUMS   ");
  EXPECT_EQ(h.text(18, 26, 12), "MEMO TWO    ");
  EXPECT_EQ(h.text(0, 69, 2), " 1");
  EXPECT_EQ(panel(h, 1).disk, std::string(15, ' '));
  EXPECT_EQ(h.text(13, 24, 15), "All Right!     ");
}

TEST(MemoryCount, CountsMainTonesOnceAndNeverWraps) {
  struct Case {
    const char* what;
    std::function<void(DiskBuilder&)> build;
    int usedA, usedB;
  };
  const Case cases[] = {
      {"empty disk", [](DiskBuilder&) {}, 0, 0},
      {"main tone and two subtones in bank B",
       [](DiskBuilder& d) { d.tone(3, "M", 1, 0, 5).tone(4, "S1", 1, 0, 5, 3).tone(9, "S2", 1, 0, 5, 3); },
       0, 5},
      {"a main tone in the last slot", [](DiskBuilder& d) { d.tone(31, "LAST", 0, 0, 4); }, 4, 0},
      {"a full bank", [](DiskBuilder& d) { d.tone(0, "A", 0, 0, 10).tone(1, "B", 0, 10, 8); }, 18, 0},
      {"tones claiming more than the bank",
       [](DiskBuilder& d) { d.tone(0, "A", 1, 0, 18).tone(1, "B", 1, 0, 200); }, 0, 18},
  };
  for (const Case& c : cases) {
    DiskBuilder disk;
    c.build(disk);
    MemoryCount count = countUnits(
        std::span<const uint8_t, kSectorBytes>(disk.sector(sectors::kToneDirectory).data(), 512));
    EXPECT_EQ(count.usedA, c.usedA) << c.what;
    EXPECT_EQ(count.usedB, c.usedB) << c.what;
    EXPECT_EQ(count.freeA, 18 - c.usedA) << c.what;
    EXPECT_EQ(count.freeB, 18 - c.usedB) << c.what;
  }
}

struct HeaderCase {
  const char* what;
  const char* model;
  const char* diskName;
  const char* diskField;
  const char* typeField;
  bool tonesListed;  // names, memory and memo shown
  bool numberShown;
};

TEST(Identification, EveryModelAndDiskType) {
  const HeaderCase cases[] = {
      {"W-30 Sound & Song", "W-30    ", "W-30 Sound & Song Data Disk    ", "W-30 ", "Sound&Song disk", true, true},
      {"W-30 song disk", "W-30    ", "W-30  Song Data Disk           ", "W-30 ", "Song disk      ", false, false},
      {"W-30 system disk", "W-30    ", "W-30 System Disk               ", "W-30 ", "System disk    ", false, false},
      {"S-550 with Syst is Sound & Song", "S550    ", "S-550 System Disk              ", "S550 ", "Sound&Song disk", true, true},
      {"S-500", "S500    ", "whatever                       ", "S500 ", "Sound&Song disk", true, true},
      {"S-330 reads at offset 38", "S330    ", "S-330 Sound Disk               ", "S330 ", "Sound&Song disk", false, true},
      {"S-330 with Syst at 37 only", "S330    ", "W-30 System Disk               ", "S330 ", "Unknown        ", false, false},
      {"S-50", "S-50    ", "S-50  Sound Disk               ", "S-50 ", "Sound&Song disk", false, false},
      {"S-10", "S-10    ", "S-10  Sound Disk               ", "S-10 ", "Sound&Song disk", false, false},
      {"unknown", "MC-500  ", "Data                           ", "MC-50", "Unknown        ", false, false},
  };
  for (const HeaderCase& c : cases) {
    AppHarness h;
    DiskBuilder disk;
    disk.header(c.model, c.diskName).tone(0, "TONE ONE", 0, 0, 2).memo({"MEMO"});
    h.floppy.disk = disk.bytes();
    chooseFloppy(h);
    PanelRows p = panel(h, 1);
    EXPECT_EQ(p.disk, std::string(c.diskField) + "          ") << c.what;
    EXPECT_EQ(p.type, c.typeField) << c.what;
    EXPECT_EQ(p.source, "Diskette       ") << c.what;
    EXPECT_EQ(h.text(2, 41, 8), c.tonesListed ? "TONE ONE" : "        ") << c.what;
    EXPECT_EQ(h.text(17, 11, 4), c.tonesListed ? "MEMO" : "    ") << c.what;
    EXPECT_EQ(p.freeA.substr(0, 6), c.tonesListed ? "393216" : "      ") << c.what;
    EXPECT_EQ(h.text(0, 49, 2), c.numberShown ? " 1" : "  ") << c.what;
    // A disk of no model of the family is said to be another sampler's.
    if (std::string_view(c.what) == "unknown") {
      EXPECT_EQ(h.row(23), messageRow("The diskette: another sampler's disk"));
    } else {
      EXPECT_EQ(h.row(23).substr(1, 9), "[F]ormat ") << c.what;
    }
  }
}

TEST(Identification, S330ToneAreasAreReadButOnlyTheSlotNumberShows) {
  AppHarness h;
  DiskBuilder disk;
  disk.header("S330    ", "S-330 Sound Disk").tone(5, "S330TONE", 0, 0, 2);
  h.floppy.disk = disk.bytes();
  chooseFloppy(h);
  EXPECT_EQ(h.app.drives().drive1().volume->directoryEntry(5)[0], 'S');
  EXPECT_EQ(h.text(7, 41, 8), "        ");
}

TEST(Identification, AZeroModelWordIsReadFiveTimes) {
  AppHarness h;  // the fake disk is all zeros
  chooseFloppy(h);
  int headerReads = 0;
  for (const auto& access : h.floppy.log) {
    if (!access.write && access.at.cylinder == 0 && access.at.head == 0 && access.at.sector == 1) {
      ++headerReads;
    }
  }
  EXPECT_EQ(headerReads, 5);
  EXPECT_EQ(panel(h, 1).type, "Unknown        ");
  EXPECT_EQ(h.app.drives().drive1().volume->model(), ModelKind::OtherModel);
}

TEST(Identification, AModelNameWithNulBytesCoversTheOneShownBefore) {
  struct Case {
    const char* what;
    std::string model;  // the 8 bytes from header offset 4
    const char* diskField;
  };
  const Case cases[] = {
      {"a never written header", std::string(8, '\0'), "     "},
      {"a NUL inside the name", std::string("S-1\0X   ", 8), "S-1 X"},
  };
  for (const Case& c : cases) {
    AppHarness h;
    h.floppy.disk = DiskBuilder().tone(0, "FIRST", 0, 0, 1).bytes();
    chooseFloppy(h);
    ASSERT_EQ(panel(h, 1).disk, "W-30           ") << c.what;
    h.floppy.disk = DiskBuilder().header(c.model, "Data").bytes();
    chooseFloppy(h);
    EXPECT_EQ(panel(h, 1).disk, std::string(c.diskField) + "          ") << c.what;
    EXPECT_EQ(panel(h, 1).type, "Unknown        ") << c.what;
  }
}

TEST(SourceSelection, EscAtTheQuestionChangesNothing) {
  AppHarness h;
  h.floppy.disk = DiskBuilder().tone(0, "KEEP", 0, 0, 1).bytes();
  chooseFloppy(h);
  CellScreen before = h.console.screen();
  h.console.type("d\x1b");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(screenDiff(h.console.screen(), before), "");
  EXPECT_EQ(h.app.drives().drive1().sourceKind(), SourceKind::Floppy);
}

TEST(SourceSelection, TheFloppyFeedsOnePanelAtATime) {
  AppHarness h;
  h.floppy.disk = DiskBuilder().tone(0, "ONCE", 0, 0, 1).bytes();
  chooseFloppy(h);
  h.console.key(0x09);
  chooseFloppy(h);
  EXPECT_EQ(h.app.drives().drive2().sourceKind(), SourceKind::NoSource);
  EXPECT_EQ(h.row(23).substr(0, 40), " The diskette is already read by DRIVE 1");
  EXPECT_EQ(h.text(2, 61, 8), "        ");
}

TEST(SourceSelection, CancelledHeaderReadLeavesTheDriveWithoutSource) {
  AppHarness h;
  h.floppy.failAlways(diskstatus::kTimeout);
  h.console.type("d\r");
  h.console.snapshot();
  h.console.key(0x1B);  // Esc at "Please insert W30/S550 disk ..."
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(h.console.snapshots().size(), 1u);
  EXPECT_EQ(h.console.snapshots()[0].rowText(23).substr(1, 22), "Please insert W30/S550");
  EXPECT_EQ(h.app.drives().drive1().sourceKind(), SourceKind::NoSource);
  EXPECT_EQ(panel(h, 1).disk, std::string(15, ' '));
  EXPECT_EQ(h.text(6, 24, 15), "Error!!!       ");
  EXPECT_EQ(h.cell(6, 24).attr, 0x47);
}

TEST(Identification, EscAtAnUnreadableHeaderNeverTakesTheHeaderReadBefore) {
  AppHarness h;
  DiskBuilder().tone(0, "IMAGE", 0, 0, 1).writeTo(h.home.path() / "D_IMAGES" / "A.sdk");
  h.console.type("d");
  h.console.extended(0x4D);  // FILE
  h.console.type("\r\r");
  h.console.key(0x09);  // DRIVE 2, then its floppy, whose header cannot be read
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(panel(h, 1).type, "Sound&Song disk");
  h.floppy.failAlways(diskstatus::kBadCrc);
  h.console.type("d\r");
  h.console.snapshot();
  h.console.key(0x1B);  // Esc at the bad-sector question
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.console.snapshots()[0].rowText(23).substr(1, 14), "Bad Sektor !!!");
  const Panel& d2 = h.app.drives().drive2();
  EXPECT_EQ(d2.sourceKind(), SourceKind::Floppy);
  EXPECT_EQ(d2.volume->model(), ModelKind::OtherModel);
  EXPECT_EQ(panel(h, 2).disk, std::string(15, ' '));
  EXPECT_EQ(panel(h, 2).type, "Unknown        ");
  EXPECT_EQ(h.text(2, 61, 8), "        ");
  EXPECT_EQ(h.floppy.writes, 0);
}

TEST(ToneLists, AnIgnoredDirectoryReadHidesTheDrive) {
  AppHarness h;
  h.floppy.disk = DiskBuilder().tone(0, "GONE", 0, 0, 1).bytes();
  chooseFloppy(h);
  h.floppy.failNext(diskstatus::kBadCrc, 5);
  h.console.snapshot();
  h.console.extended(0x4D);  // Ignore
  h.console.key(0x0D);
  // A refresh on its own, as commands that change a disk call it.
  try {
    h.app.screen().refreshToneLists();
  } catch (const KeyScriptExhausted&) {
    FAIL() << "the bad-sector question did not take its answer";
  }
  EXPECT_EQ(h.app.drives().drive1().volume->model(), ModelKind::OtherModel);
  EXPECT_EQ(h.text(2, 41, 8), "        ");
  EXPECT_EQ(h.app.screen().requireSoundDisk(), kCancelled);
}

TEST(ToneLists, WriteToneAreasWritesDirectoryAndParameterArea) {
  AppHarness h;
  h.floppy.disk = DiskBuilder().tone(0, "OLD", 0, 0, 1).bytes();
  chooseFloppy(h);
  Panel& d = h.app.drives().drive1();
  std::memcpy(d.volume->toneBlock(0), "NEWNAME ", 8);
  d.volume->syncDirectoryEntry(0);
  h.app.drives().active().volume->writeToneAreas();
  EXPECT_EQ(std::memcmp(h.floppy.sector(143).data(), "NEWNAME ", 8), 0);
  EXPECT_EQ(std::memcmp(h.floppy.sector(135).data(), "NEWNAME ", 8), 0);
  EXPECT_EQ(std::memcmp(h.floppy.sector(143).data(), d.volume->directoryBuffer.data(), 512), 0);
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(std::memcmp(h.floppy.sector(135 + s).data(), d.volume->toneAreaBuffer.data() + 512 * s, 512), 0);
  }
}

}  // namespace
}  // namespace tonarc::testing

namespace tonarc::testing {
namespace {

std::filesystem::path images(AppHarness& h) { return h.home.path() / "D_IMAGES"; }

// D, FILE, then the file that stands `down` places down the sorted list.
void chooseImage(AppHarness& h, int down = 0) {
  h.console.type("d");
  h.console.extended(0x4D);
  h.console.key(0x0D);
  for (int i = 0; i < down; ++i) h.console.extended(0x50);
  h.console.key(0x0D);
  EXPECT_FALSE(h.runScript());
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& file) { return ScratchDir::read(file); }

TEST(ImageSource, ShowsTheImageAndKeepsItLocked) {
  AppHarness h;
  auto file = DiskBuilder().tone(0, "FROMFILE", 1, 0, 2).writeTo(images(h) / "MYDISK.SDK");
  chooseImage(h);
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(d1.sourceKind(), SourceKind::Image);
  EXPECT_EQ(panel(h, 1).source, "MYDISK.SDK     ");
  EXPECT_EQ(h.text(2, 41, 8), "FROMFILE");
  EXPECT_TRUE(d1.volume != nullptr);
  // Another program cannot take the file meanwhile.
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST(ImageSource, ALongNameIsShownShortenedAndOpenedWhole) {
  AppHarness h;
  DiskBuilder().tone(0, "LONGNAME", 0, 0, 1).writeTo(images(h) / "strings and brass ensemble.sdk");
  chooseImage(h);
  EXPECT_EQ(panel(h, 1).source, "strings and br~");
  EXPECT_EQ(h.text(2, 41, 8), "LONGNAME");
}

TEST(ImageSource, TheSameImageCannotFeedBothPanels) {
  AppHarness h;
  DiskBuilder().tone(0, "SHARED", 0, 0, 1).writeTo(images(h) / "ONE.SDK");
  chooseImage(h);
  h.console.key(0x09);
  chooseImage(h);
  Panel& d2 = h.app.drives().drive2();
  EXPECT_EQ(d2.sourceKind(), SourceKind::NoSource);
  EXPECT_FALSE(d2.volume != nullptr);
  EXPECT_EQ(h.row(23).substr(0, 36), " ONE.SDK is already shown in DRIVE 1");
  EXPECT_EQ(h.text(2, 61, 8), "        ");
  EXPECT_EQ(h.text(2, 41, 8), "SHARED  ");  // drive 1 keeps it
}

TEST(ImageSource, ALockedFileIsRefusedWithAMessage) {
  AppHarness h;
  auto file = DiskBuilder().writeTo(images(h) / "BUSY.SDK");
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  chooseImage(h);
  ::close(fd);
  EXPECT_EQ(h.app.drives().drive1().sourceKind(), SourceKind::NoSource);
  EXPECT_EQ(h.row(23).substr(0, 40), " Image file is in use by another program");
  EXPECT_EQ(panel(h, 1).disk, std::string(15, ' '));
}

TEST(ImageSource, EscOrARefusalLeavesThePanelAsItWas) {
  struct Case {
    const char* what;
    std::function<void(AppHarness&)> keys;
  };
  const Case cases[] = {
      {"Esc in the chooser",
       [](AppHarness& h) {
         h.console.type("d");
         h.console.extended(0x4D);
         h.console.key(0x0D);
         h.console.key(0x1B);
       }},
      {"Cancel at the floppy with no disk in it",
       [](AppHarness& h) {
         h.floppy.failAlways(diskstatus::kTimeout);
         h.console.type("d\r");  // DISK
         h.console.extended(0x4D);
         h.console.key(0x0D);  // Cancel
       }},
      {"an image the other drive shows",
       [](AppHarness& h) {
         h.console.type("\t");
         chooseImage(h, 1);
         h.console.type("\t");
         chooseImage(h, 1);
       }},
  };
  for (const Case& c : cases) {
    AppHarness h;
    DiskBuilder().tone(0, "OLDTONE", 0, 0, 3).memo({"OLD MEMO"}).writeTo(images(h) / "A.SDK");
    DiskBuilder().tone(0, "BTONE", 0, 0, 1).writeTo(images(h) / "B.SDK");
    chooseImage(h);
    PanelRows before = panel(h, 1);
    c.keys(h);
    EXPECT_FALSE(h.runScript()) << c.what;
    Panel& d1 = h.app.drives().drive1();
    EXPECT_EQ(d1.sourceKind(), SourceKind::Image) << c.what;
    EXPECT_EQ(d1.imageName, "A.SDK") << c.what;
    PanelRows p = panel(h, 1);
    EXPECT_EQ(p.disk + p.type + p.source, before.disk + before.type + before.source) << c.what;
    EXPECT_EQ(h.text(2, 41, 8), "OLDTONE ") << c.what;
    EXPECT_EQ(h.text(17, 11, 8), "OLD MEMO") << c.what;
  }
}

TEST(ImageSource, AShortImageReadsZerosBeyondItsEnd) {
  AppHarness h;
  DiskBuilder().tone(0, "FULLDISK", 0, 0, 4).memo({"FULL MEMO"}).writeTo(images(h) / "A.SDK");
  chooseImage(h);
  // Only the header sector of a second disk.
  DiskBuilder shortDisk;
  std::vector<uint8_t> header(shortDisk.bytes().begin(), shortDisk.bytes().begin() + 512);
  {
    std::ofstream out(images(h) / "B.SDK", std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), 512);
  }
  chooseImage(h, 1);
  EXPECT_EQ(panel(h, 1).source, "B.SDK          ");
  EXPECT_EQ(h.text(2, 41, 8), "        ");
  EXPECT_EQ(h.text(17, 11, 12), "            ");
  EXPECT_EQ(panel(h, 1).freeA.substr(0, 6), "442368");
}

TEST(ImageSource, DiskAfterAnImageClosesTheImageFirst) {
  AppHarness h;
  auto file = DiskBuilder().writeTo(images(h) / "X.SDK");
  chooseImage(h);
  h.floppy.disk = DiskBuilder().tone(0, "FLOPPY", 0, 0, 1).bytes();
  chooseFloppy(h);
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(d1.sourceKind(), SourceKind::Floppy);
  EXPECT_FALSE(d1.volume->source().isFile(file));
  EXPECT_EQ(panel(h, 1).source, "Diskette       ");
  int fd = ::open(file.c_str(), O_RDWR);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST(RealDisks, ABlankFromTheInstrumentIsAnEmptySoundAndSongDisk) {
  AppHarness h;
  std::filesystem::path fixture =
      std::filesystem::path(TONARC_TEST_DATA) / "disks" / "w30-blank-from-instrument.img";
  std::filesystem::create_symlink(fixture, images(h) / "blank.img");
  auto before = fileBytes(fixture);
  chooseImage(h);
  PanelRows p = panel(h, 1);
  EXPECT_EQ(p.disk, "W-30           ");
  EXPECT_EQ(p.type, "Sound&Song disk");
  EXPECT_EQ(p.source, "blank.img      ");
  EXPECT_EQ(p.freeA, "442368 b / 7.2s");
  EXPECT_EQ(p.freeB, "442368 b / 7.2s");
  for (int r = 2; r <= 17; ++r) EXPECT_EQ(h.text(r, 41, 17), std::string(17, ' ')) << r;
  EXPECT_EQ(h.text(17, 11, 12), std::string(12, ' '));
  EXPECT_EQ(fileBytes(fixture), before);
}

TEST(RealDisks, AnotherSamplerFamilyIsNoUsableDiskAndIsNotWritten) {
  AppHarness h;
  std::filesystem::path fixture =
      std::filesystem::path(TONARC_TEST_DATA) / "disks" / "s760-family-blank-1440k.img";
  std::filesystem::create_symlink(fixture, images(h) / "s760.img");
  auto before = fileBytes(fixture);
  chooseImage(h);
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(d1.volume->model(), ModelKind::OtherModel);
  EXPECT_EQ(panel(h, 1).disk, "S770           ");
  EXPECT_EQ(panel(h, 1).type, "Unknown        ");
  EXPECT_EQ(h.text(2, 41, 8), "        ");
  EXPECT_EQ(panel(h, 1).freeA.substr(0, 6), "      ");
  // The commands that write refuse it.
  h.console.type("m\x1b\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.app.screen().requireSoundDisk(), kCancelled);
  EXPECT_EQ(fileBytes(fixture), before);
}

}  // namespace
}  // namespace tonarc::testing

namespace tonarc::testing {
namespace {

// D, FILE, the "<new image>" after the `files` images, a name typed and Enter.
void newImage(AppHarness& h, int files, const std::string& typed) {
  h.console.type("d");
  h.console.extended(0x4D);
  h.console.key(0x0D);
  for (int i = 0; i < files; ++i) h.console.extended(0x50);
  h.console.key(0x0D);
  h.console.snapshot();
  h.console.type(typed + "\r");
  EXPECT_FALSE(h.runScript());
}

// "<new image>" asks for a name, makes a blank W-30 image of it in
// D_IMAGES and shows it in the panel: a long name in any case, an extension
// added where it has none, HFE for ".hfe".
TEST(NewImage, IsMadeBlankAndShownInThePanel) {
  struct Case {
    const char* what;
    std::string typed;
    std::string file;
    std::string source;  // the panel's Source field
    bool hfe;
  };
  const std::string longName =
      "The Strings And Brass Ensemble, recorded at the town hall in the summer of 1991, take 2";
  const Case cases[] = {
      {"a name without an extension", "My Blank Disk", "My Blank Disk.sdk", "My Blank Disk.~",
       false},
      {"a long name with its own extension", longName + ".img", longName + ".img",
       "The Strings An~", false},
      {"an HFE image", "usb floppy.HFE", "usb floppy.HFE", "usb floppy.HFE ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    DiskBuilder().tone(0, "OTHER", 0, 0, 1).writeTo(images(h) / "A.SDK");
    newImage(h, 1, c.typed);
    const CellScreen& asking = h.console.snapshots().at(0);
    auto cells = [&](int row, int col, int width) {
      std::string text;
      for (int k = col; k < col + width; ++k) text += static_cast<char>(asking.at(row, k).ch);
      return utf8FromCp437(text);
    };
    EXPECT_EQ(cells(7, 20, 42), "╔═╣ New image ╠══════════════════════════╗");
    EXPECT_EQ(cells(8, 20, 8), "║ Name: ");

    const std::filesystem::path file = images(h) / c.file;
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    auto bytes = fileBytes(file);
    if (c.hfe) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "HXCPICFE");
    } else {
      EXPECT_EQ(bytes, blankImage());
    }
    Panel& d1 = h.app.drives().drive1();
    ASSERT_EQ(d1.sourceKind(), SourceKind::Image);
    EXPECT_TRUE(d1.volume->source().isFile(file));
    EXPECT_EQ(d1.imageName, c.file);
    PanelRows p = panel(h, 1);
    EXPECT_EQ(p.disk, "W-30           ");
    EXPECT_EQ(p.type, "Sound&Song disk");
    EXPECT_EQ(p.source, c.source);
    EXPECT_EQ(p.freeA, "442368 b / 7.2s");
    for (int r = 2; r <= 17; ++r) EXPECT_EQ(h.text(r, 41, 17), std::string(17, ' ')) << r;
    EXPECT_NE(h.row(23).find(" created in D_IMAGES."), std::string::npos) << h.row(23);
    // Nothing else was made beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(images(h)),
                            std::filesystem::directory_iterator()),
              2);
  }
}

TEST(NewImage, ANameThatExistsOrIsNoFileNameIsRefusedAndThePanelKeepsItsDisk) {
  struct Case {
    const char* what;
    std::string typed;
    std::string status;
  };
  const Case cases[] = {
      {"an image of that name", "A.SDK", " A.SDK exists already: give another name!"},
      {"the name given an extension", "A", " A.sdk exists already: give another name!"},
      {"a slash", "../elsewhere", " A file name cannot hold a \"/\"!"},
      {"a leading dot", "..", " A file name cannot begin with a \".\"!"},
      {"nothing typed", "", " User Abort!!!"},
      {"past the file system's limit", std::string(252, 'x'),
       " The name is too long: this folder takes 255 bytes at most!"},
      {"no room left for its journal's name", std::string(244, 'x'),
       " The name is too long: an image here takes 247 bytes at most!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    DiskBuilder().tone(0, "OLDTONE", 0, 0, 3).writeTo(images(h) / "A.SDK");
    DiskBuilder().writeTo(images(h) / "A.sdk");
    const auto before = fileBytes(images(h) / "A.SDK");
    chooseImage(h);
    newImage(h, 2, c.typed);
    EXPECT_EQ(h.row(23).substr(0, c.status.size()), c.status);
    EXPECT_EQ(fileBytes(images(h) / "A.SDK"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(images(h)),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_FALSE(std::filesystem::exists(h.home.path() / "elsewhere.sdk"));
    Panel& d1 = h.app.drives().drive1();
    EXPECT_EQ(d1.imageName, "A.SDK");
    EXPECT_EQ(h.text(2, 41, 8), "OLDTONE ");
  }
}

TEST(NewImage, IsOfferedInAFolderWithoutImages) {
  AppHarness h;
  newImage(h, 0, "first");
  EXPECT_EQ(fileBytes(images(h) / "first.sdk"), blankImage());
  EXPECT_EQ(h.app.drives().drive1().imageName, "first.sdk");
}

// A file that holds no disk of the family: D says what it is, and every
// command that works on tones says why it cannot, instead of nothing; Z
// makes no dump of it.
TEST(DrivePanels, AFileThatIsNoDiskImageIsSaidAndRefused) {
  struct Image {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* what;
    const char* disk;  // the panel's Disk and Type fields
    const char* type;
  };
  const Image images[] = {
      {"NOTES.img", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'},
       "not a disk image: 6 bytes", "not a W-30 disk", "               "},
      // Bytes that read as a name show as another device's name does.
      {"AKAI.img", std::vector<uint8_t>(1'474'560, 0x41),
       "another sampler's disk: 1,474,560 bytes", "AAAAA          ", "Unknown        "},
  };
  struct Command {
    const char* name;
    uint8_t key;  // 0: the extended key below
    uint8_t scan;
  };
  const Command commands[] = {{"Ins", 0, 0x52}, {"Del", 0, 0x53}, {"P", 'p', 0}, {"C", 'c', 0},
                              {"M", 'm', 0},    {"S", 's', 0},    {"G", 'g', 0}, {"Z", 'z', 0}};
  // Chosen with D, or given on the command line: the same panel either way.
  for (const Image& image : images) {
    for (const bool atStart : {false, true}) {
      SCOPED_TRACE(std::string(image.name) + (atStart ? " at start-up" : " through D"));
      AppHarness h(false);
      std::filesystem::create_directories(h.home.path() / "D_IMAGES");
      const auto file = h.home.write(std::string("D_IMAGES/") + image.name, image.bytes);
      if (atStart) {
        h.app.openAtStart(file);
        h.app.startUp();
      } else {
        h.app.startUp();
        h.console.type("d");
        h.console.extended(0x4D);  // FILE
        h.console.type("\r\r");
        EXPECT_FALSE(h.runScript());
      }
      EXPECT_EQ(h.row(23), messageRow(std::string(image.name) + ": " + image.what));
      EXPECT_EQ(h.app.drives().drive1().foreign, image.what);
      // No field shows noise its bytes would decode to.
      EXPECT_EQ(h.text(1, 24, 15), image.disk);
      EXPECT_EQ(h.text(2, 24, 15), image.type);
      EXPECT_EQ(h.text(3, 24, 15), (std::string(image.name) + "          ").substr(0, 15));
      for (int r = 2; r < 18; ++r) EXPECT_EQ(h.text(r, 41, 17), std::string(17, ' ')) << r;
      EXPECT_EQ(h.text(17, 11, 12), std::string(12, ' '));
      for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        if (c.key != 0) {
          h.console.key(c.key);
        } else {
          h.console.extended(c.scan);
        }
        EXPECT_FALSE(h.runScript());
        EXPECT_EQ(h.row(23), messageRow(std::string(image.name) + " is " + image.what +
                                        ": it holds no tones!"));
      }
      EXPECT_TRUE(std::filesystem::is_empty(h.home.path() / "WAVES"));  // no dump
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
