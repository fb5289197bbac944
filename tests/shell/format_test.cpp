#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/app_harness.h"
#include "support/blank_disk_expectations.h"
#include "support/disk_builder.h"
#include "terminal/cp437.h"
#include "volume/blank_disk.h"
#include "volume/format_volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

fs::path images(const AppHarness& h) { return h.home.path() / "D_IMAGES"; }

// Bytes that no blank disk holds, in every sector from 1 on.
std::vector<uint8_t> usedDisk() {
  std::vector<uint8_t> bytes = DiskBuilder()
                                   .tone(0, "OLD ONE", 0, 0, 5)
                                   .tone(1, "OLD SUB", 0, 0, 5, 0)
                                   .tone(20, "OLD B", 1, 0, 7)
                                   .memo({"OLD MEMO"})
                                   .bytes();
  for (size_t i = kSectorBytes; i < bytes.size(); ++i) {
    bool catalogue = i >= 134u * 512 && i < 144u * 512;
    if (!catalogue) bytes[i] = static_cast<uint8_t>(i * 11 + 3);
  }
  return bytes;
}

void writeImage(const AppHarness& h, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(images(h) / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// D, FILE and the first image of the chooser.
void openFirstImage(AppHarness& h) {
  h.console.type("d");
  h.console.extended(scan::kRight);
  h.console.type("\r\r");
}

// F, then Format! (the right button).
void format(AppHarness& h) {
  h.console.type("f");
  h.console.extended(scan::kRight);
  h.console.type("\r");
}

bool statusIs(const AppHarness& h, std::string_view text) {
  return h.row(23).substr(1, text.size()) == text;
}

void expectBlankPanel(const AppHarness& h, int drive, const char* what) {
  int top = drive == 1 ? 1 : 8;
  int list = drive == 1 ? 41 : 61;
  int memo = drive == 1 ? 11 : 26;
  EXPECT_EQ(h.text(top, 24, 15), "W-30           ") << what;
  EXPECT_EQ(h.text(top + 1, 24, 15), "Sound&Song disk") << what;
  EXPECT_EQ(h.text(top + 3, 24, 15), "442368 b / 7.2s") << what;
  EXPECT_EQ(h.text(top + 4, 24, 15), "442368 b / 7.2s") << what;
  for (int r = 2; r <= 17; ++r) EXPECT_EQ(h.text(r, list, 17), std::string(17, ' ')) << what << r;
  const char* lines[5] = {" Formatted  ", "    with    ", "TONARC  V3.5",
                          "=====by=====", " T. Marovek "};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(h.text(17 + k, memo, 12), lines[k]) << what;
}

TEST(Format, AFloppyWritesExactlyTheBlankCatalogueAndNothingFromSector144) {
  AppHarness h;
  std::vector<uint8_t> before = h.floppy.disk = usedDisk();
  h.console.type("d\r");
  h.console.extended(scan::kDown);
  h.console.extended(scan::kDown);  // tone 3 selected
  EXPECT_FALSE(h.runScript());
  h.floppy.log.clear();
  format(h);
  EXPECT_FALSE(h.runScript());

  expectBlankCatalogue(h.floppy.disk, before, "floppy");
  struct Write {
    int first, count;
  };
  const Write want[] = {{0, 9},   {9, 9},   {18, 9},  {27, 9},  {36, 9},  {45, 9},
                        {54, 9},  {63, 9},  {72, 9},  {81, 9},  {90, 9},  {99, 9},
                        {108, 9}, {117, 9}, {126, 9}, {143, 1}, {135, 8}, {134, 1}};
  std::vector<Write> got;
  for (const auto& access : h.floppy.log) {
    if (!access.write) continue;
    int logical = (access.at.cylinder * 2 + access.at.head) * 9 + access.at.sector - 1;
    got.push_back({logical, access.count});
  }
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].first, want[k].first) << k;
    EXPECT_EQ(got[k].count, want[k].count) << k;
  }

  expectBlankPanel(h, 1, "floppy");
  EXPECT_EQ(h.text(3, 24, 15), "Diskette       ");
  EXPECT_EQ(h.text(6, 24, 15), "All Right!     ");
  EXPECT_TRUE(statusIs(h, "[F]ormat "));
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(d1.sourceKind(), SourceKind::Floppy);
  EXPECT_EQ(d1.selectedTone, 2);
  EXPECT_EQ(h.text(0, 49, 2), " 3");
  EXPECT_EQ(std::memcmp(d1.volume->directoryBuffer.data(), blankSector(143).data(), 512), 0);
  EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), h.floppy.sector(135).data(), 4096), 0);
}

TEST(Format, AnImageKeepsItsSampleBanks) {
  AppHarness h;
  std::vector<uint8_t> before = usedDisk();
  writeImage(h, "DISK.sdk", before);
  openFirstImage(h);
  format(h);
  EXPECT_FALSE(h.runScript());
  std::vector<uint8_t> after = ScratchDir::read(images(h) / "DISK.sdk");
  expectBlankCatalogue(after, before, "a whole image");
  expectBlankPanel(h, 1, "a whole image");
  EXPECT_EQ(h.text(3, 24, 15), "DISK.sdk       ");
  EXPECT_TRUE(h.app.drives().drive1().volume != nullptr);
}

// An image file of another size than a disk's is refused with its size and
// left as it was: formatting it would leave a file that is no disk image.
TEST(Format, AnImageOfAnotherSizeIsRefused) {
  std::vector<uint8_t> s760 =
      ScratchDir::read(fs::path(TONARC_TEST_DATA) / "disks" / "s760-family-blank-1440k.img");
  ASSERT_EQ(s760.size(), 1474560u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string status;
  };
  std::vector<uint8_t> oneSector = usedDisk();
  oneSector.resize(512);
  std::vector<uint8_t> catalogueOnly = usedDisk();
  catalogueOnly.resize(144 * 512);
  std::vector<uint8_t> oneByteMore = usedDisk();
  oneByteMore.push_back(0);
  const Case cases[] = {
      {"one sector", oneSector, "D_IMAGES/DISK.sdk is 512 bytes, not a disk's 737,280: not formatted!"},
      {"the catalogue sectors only", catalogueOnly,
       "D_IMAGES/DISK.sdk is 73,728 bytes, not a disk's 737,280: not formatted!"},
      {"one byte more", oneByteMore,
       "D_IMAGES/DISK.sdk is 737,281 bytes, not a disk's 737,280: not formatted!"},
      {"a 1.44 MB disk of another sampler", s760,
       "D_IMAGES/DISK.sdk is 1,474,560 bytes, not a disk's 737,280: not formatted!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    writeImage(h, "DISK.sdk", c.bytes);
    openFirstImage(h);
    EXPECT_FALSE(h.runScript());
    h.console.type("f");
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.row(23), messageRow(c.status));
    EXPECT_EQ(h.cell(23, 1).attr, 0x8C);
    EXPECT_EQ(ScratchDir::read(images(h) / "DISK.sdk"), c.bytes);
    EXPECT_TRUE(h.app.drives().drive1().volume != nullptr);
  }
}

// An empty image file, or one removed while its panel showed it, may be made
// a whole blank image: asked first, and Cancel leaves it as it was.
TEST(Format, AnEmptyOrGoneImageBecomesAWholeBlankImageOnceAsked) {
  struct Case {
    const char* what;
    bool gone;
    bool yes;
  };
  const Case cases[] = {
      {"empty, Format!", false, true},
      {"empty, Cancel", false, false},
      {"gone, Format!", true, true},
      {"gone, Cancel", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    const fs::path file = images(h) / "NEW.sdk";
    writeImage(h, "NEW.sdk", {});
    openFirstImage(h);
    EXPECT_FALSE(h.runScript());
    if (c.gone) fs::remove(file);
    h.console.type("f");
    h.console.snapshot();
    if (c.yes) h.console.extended(scan::kRight);
    h.console.type("\r");
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.console.snapshots().at(0).rowText(23),
              messageRow(std::string("D_IMAGES/NEW.sdk ") + (c.gone ? "is gone" : "is empty") +
                         ": make it a blank disk of 737,280 bytes?"));
    if (!c.yes) {
      EXPECT_EQ(h.row(23), messageRow("User Abort!!!"));
      EXPECT_EQ(fs::exists(file), !c.gone);
      if (!c.gone) {
        EXPECT_EQ(fs::file_size(file), 0u);
      }
      continue;
    }
    EXPECT_EQ(ScratchDir::read(file), blankImage());
    EXPECT_EQ(h.row(23), messageRow("Wrote D_IMAGES/NEW.sdk, a blank W-30 disk of 737,280 bytes"));
    expectBlankPanel(h, 1, c.what);
    EXPECT_EQ(h.text(3, 24, 15), "NEW.sdk        ");
    // The panel holds the new file: a tone command writes there.
    EXPECT_TRUE(h.app.drives().drive1().volume->source().isFile(file));
  }
}

// A disk whose header names another instrument is named in a warning of its
// own, then the usual warning asks again; Cancel at either writes nothing.
TEST(Format, ADiskOfAnotherInstrumentIsNamedAndAskedAgain) {
  std::vector<uint8_t> s760 =
      ScratchDir::read(fs::path(TONARC_TEST_DATA) / "disks" / "s760-family-blank-1440k.img");
  s760.resize(kDiskBytes);
  std::vector<uint8_t> s550 = DiskBuilder().header("S550    ", "S-550 Sound  Data Disk").bytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> disk;
    std::string named;
    int formatAnswers;  // Format! at the first n questions, then Cancel
    bool formatted;
  };
  const Case cases[] = {
      {"S-760, Format! twice", s760, "S-760 Sound Disk Ver. 2.24", 2, true},
      {"S-760, Cancel at the second", s760, "S-760 Sound Disk Ver. 2.24", 1, false},
      {"S-760, Cancel at the first", s760, "S-760 Sound Disk Ver. 2.24", 0, false},
      {"S-550, Format! twice", s550, "S-550 Sound Data Disk", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    h.floppy.disk = c.disk;
    h.console.type("d\r");
    EXPECT_FALSE(h.runScript());
    h.console.type("f");
    for (int k = 0; k < 2; ++k) {
      h.console.snapshot();
      if (k < c.formatAnswers) h.console.extended(scan::kRight);
      h.console.type("\r");
      if (k >= c.formatAnswers) break;
    }
    EXPECT_FALSE(h.runScript());
    const auto& shots = h.console.snapshots();
    EXPECT_EQ(shots.at(0).rowText(23),
              messageRow("Not a W-30 disk: " + c.named + "! Format it all the same?"));
    if (c.formatAnswers >= 1) {
      EXPECT_EQ(shots.at(1).rowText(23), messageRow(utf8FromCp437(messageText(12))));
    }
    EXPECT_EQ(h.floppy.writes > 0, c.formatted);
    if (c.formatted) {
      expectBlankPanel(h, 1, c.what);
    } else {
      EXPECT_EQ(h.floppy.disk, c.disk);
      EXPECT_EQ(h.row(23), messageRow("User Abort!!!"));
    }
  }
}

TEST(Format, CancelEscAndNoSourceWriteNothing) {
  struct Case {
    const char* what;
    bool source;
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"Cancel", true, "f\r", "User Abort!!!"},
      {"Esc", true, "f\x1b", "User Abort!!!"},
      {"no source", false, "f", "[F]ormat "},
  };
  for (const Case& c : cases) {
    AppHarness h;
    std::vector<uint8_t> before = h.floppy.disk = usedDisk();
    // A command first, so the screen holds what every command leaves.
    h.console.type(c.source ? "d\r" : "f");
    EXPECT_FALSE(h.runScript());
    CellScreen screen = h.console.screen();
    h.console.type(c.keys);
    EXPECT_FALSE(h.runScript()) << c.what;
    EXPECT_EQ(h.floppy.writes, 0) << c.what;
    EXPECT_EQ(h.floppy.disk, before) << c.what;
    EXPECT_TRUE(statusIs(h, c.message)) << c.what << ": " << h.row(23);
    if (!c.source) {
      EXPECT_EQ(screenDiff(h.console.screen(), screen), "") << c.what;
    }
  }
}

TEST(Format, TheOtherDriveIsNotTouched) {
  AppHarness h;
  std::vector<uint8_t> image = usedDisk();
  {
    std::ofstream out(images(h) / "DISK.sdk", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  std::vector<uint8_t> floppy = h.floppy.disk =
      DiskBuilder().tone(4, "KEEPME", 1, 0, 3).memo({"DRIVE TWO"}).bytes();
  h.console.key(keys::kTab);
  h.console.type("d\r");
  h.console.key(keys::kTab);
  h.console.type("d");
  h.console.extended(scan::kRight);
  h.console.type("\r\r");
  EXPECT_FALSE(h.runScript());
  Panel& d2 = h.app.drives().drive2();
  auto area = d2.volume->toneAreaBuffer;
  auto directory = d2.volume->directoryBuffer;
  format(h);
  EXPECT_FALSE(h.runScript());
  expectBlankPanel(h, 1, "drive 1");
  EXPECT_EQ(h.floppy.disk, floppy);
  EXPECT_EQ(h.floppy.writes, 0);
  EXPECT_EQ(d2.volume->toneAreaBuffer, area);
  EXPECT_EQ(d2.volume->directoryBuffer, directory);
  EXPECT_EQ(h.text(6, 61, 8), "KEEPME  ");
  EXPECT_EQ(h.text(17, 26, 12), "DRIVE TWO   ");
  EXPECT_EQ(h.text(12, 24, 15), "368640 b / 6.0s");
}

TEST(Format, WriteFailures) {
  struct Case {
    const char* what;
    std::function<void(AppHarness&)> script;
    int writes;  // floppy writes made, every try counted
    const char* message;
  };
  const Case cases[] = {
      {"Cancel at the write-protect question stops at once",
       [](AppHarness& h) {
         h.floppy.failAlways(diskstatus::kWriteProtected);
         format(h);
         h.console.extended(scan::kRight);
         h.console.type("\r");
       },
       5, "User Abort!!!"},
      {"Cancel at the insert-disk question stops at once",
       [](AppHarness& h) {
         h.floppy.failAlways(diskstatus::kTimeout);
         format(h);
         h.console.type("\x1b");
       },
       5, "User Abort!!!"},
      {"an ignored bad sector stops the format all the same and the end says Error",
       [](AppHarness& h) {
         h.floppy.failNext(diskstatus::kOk, 3);
         h.floppy.failNext(diskstatus::kBadCrc, 5);
         format(h);
         h.console.extended(scan::kRight);  // Ignore
         h.console.type("\r");
       },
       3 + 5, "Error!"},
  };
  for (const Case& c : cases) {
    AppHarness h;
    std::vector<uint8_t> before = h.floppy.disk = usedDisk();
    h.console.type("d\r");
    EXPECT_FALSE(h.runScript());
    c.script(h);
    EXPECT_FALSE(h.runScript()) << c.what;
    EXPECT_EQ(h.floppy.writes, c.writes) << c.what;
    EXPECT_TRUE(statusIs(h, c.message)) << c.what << ": " << h.row(23);
    EXPECT_TRUE(
        std::equal(h.floppy.disk.begin() + 73728, h.floppy.disk.end(), before.begin() + 73728))
        << c.what;
  }
}

TEST(Format, AFormatGivenUpHalfWayIsReadBackAsTheDiskNowIs) {
  struct Case {
    const char* what;
    int writesBefore;       // writes that go through before the protected one
    const char* firstName;  // tone 1 as the panel lists it afterwards
    const char* freeA;
  };
  const Case cases[] = {
      {"at the tone directory", 15, "OLD ONE ", "319488 b / 5.2s"},
      {"at the memo", 17, "        ", "442368 b / 7.2s"},
  };
  for (const Case& c : cases) {
    AppHarness h;
    std::vector<uint8_t> before = h.floppy.disk = usedDisk();
    h.console.type("d\r");
    EXPECT_FALSE(h.runScript());
    h.floppy.failNext(diskstatus::kOk, c.writesBefore);
    h.floppy.failNext(diskstatus::kWriteProtected, 5);
    format(h);
    h.console.extended(scan::kRight);  // Cancel
    h.console.type("\r");
    EXPECT_FALSE(h.runScript()) << c.what;
    EXPECT_TRUE(statusIs(h, "User Abort!!!")) << c.what << ": " << h.row(23);

    // The buffers hold what the disk holds, so a tone command writing them
    // back later brings no catalogue onto the disk that it did not have.
    Panel& d1 = h.app.drives().drive1();
    EXPECT_EQ(std::memcmp(d1.volume->directoryBuffer.data(), h.floppy.sector(143).data(), 512), 0)
        << c.what;
    EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), h.floppy.sector(135).data(), 4096), 0)
        << c.what;
    EXPECT_EQ(h.text(2, 41, 8), c.firstName) << c.what;
    EXPECT_EQ(h.text(4, 24, 15), c.freeA) << c.what;
    EXPECT_EQ(h.text(1, 24, 15), "W-30           ") << c.what;
    EXPECT_EQ(h.text(17, 11, 12), "            ") << c.what;  // the memo went with sectors 126-134
    EXPECT_TRUE(
        std::equal(h.floppy.disk.begin() + 73728, h.floppy.disk.end(), before.begin() + 73728))
        << c.what;
  }
}

TEST(Format, ADiskThatCannotBeReadBackLeavesTheDriveWithoutASource) {
  AppHarness h;
  h.floppy.disk = usedDisk();
  h.console.type("d\r");
  EXPECT_FALSE(h.runScript());
  h.floppy.failNext(diskstatus::kOk, 18);  // every write of the format
  h.floppy.failAlways(diskstatus::kTimeout);
  format(h);
  h.console.type("\x1b");  // Esc at the insert-disk question
  EXPECT_FALSE(h.runScript());
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(d1.sourceKind(), SourceKind::NoSource);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(h.text(r, 24, 15), std::string(15, ' ')) << r;
  for (int r = 4; r <= 5; ++r) EXPECT_EQ(h.text(r, 24, 15), "       b /  . s") << r;
  for (int r = 2; r <= 17; ++r) EXPECT_EQ(h.text(r, 41, 17), std::string(17, ' ')) << r;
  EXPECT_EQ(h.text(17, 11, 12), std::string(12, ' '));
  EXPECT_EQ(h.text(0, 49, 2), "  ");
  EXPECT_TRUE(statusIs(h, "[F]ormat "));
}

TEST(Format, TheInstrumentsOwnBlankFormattedAgainIsAW30SoundAndSongDisk) {
  AppHarness h;
  fs::path fixture = fs::path(TONARC_TEST_DATA) / "disks" / "w30-blank-from-instrument.img";
  std::vector<uint8_t> original = ScratchDir::read(fixture);
  ASSERT_EQ(original.size(), static_cast<size_t>(kDiskBytes));
  fs::copy_file(fixture, images(h) / "blank.img");
  h.console.type("d");
  h.console.extended(scan::kRight);
  h.console.type("\r\r");
  format(h);
  EXPECT_FALSE(h.runScript());
  std::vector<uint8_t> after = ScratchDir::read(images(h) / "blank.img");
  expectBlankCatalogue(after, original, "instrument blank");
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(d1.volume->model(), ModelKind::W30);
  EXPECT_EQ(d1.volume->diskType(), DiskType::SoundAndSong);
  expectBlankPanel(h, 1, "instrument blank");
  EXPECT_EQ(ScratchDir::read(fixture), original);
}

}  // namespace
}  // namespace tonarc::testing
