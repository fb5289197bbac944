// format, new, read and write: whole disks, as F and I write them.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "media/files.h"
#include "support/app_harness.h"
#include "support/blank_disk_expectations.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliFormat, AnImageGetsTheBytesFGivesIt) {
  const std::vector<uint8_t> before = patternedDisk();
  AppHarness h;
  h.home.write("D_IMAGES/DISK.sdk", before);
  h.console.type("d");
  h.console.extended(scan::kRight);
  h.console.type("\r\rf");  // D, FILE, the image; F
  h.console.extended(scan::kRight);
  h.console.type("\r");  // Format!
  EXPECT_FALSE(h.runScript());
  h.app.drives().drive1().volume.reset();  // the panel lets the image go
  const std::vector<uint8_t> byF = ScratchDir::read(h.home / "D_IMAGES/DISK.sdk");
  expectBlankCatalogue(byF, before, "F");

  ScratchDir dir;
  fs::path image = dir.write("disk.img", before);
  Cli cli;
  CliResult r = cli.run({"format", image.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ScratchDir::read(image), byF);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"disk.img"});
}

TEST(CliFormat, AFloppyIsFormattedOrTheFailureNamesTheSector) {
  struct Case {
    const char* what;
    std::function<void(FakeDiskette&)> fault;
    std::string err;
  };
  const Case cases[] = {
      {"a good disk", [](FakeDiskette&) {}, ""},
      {"write-protected", [](FakeDiskette& f) { f.failAlways(diskstatus::kWriteProtected); },
       "tonarc: /dev/fd0: sector 0: write-protected disk\n"},
      {"no disk", [](FakeDiskette& f) { f.failAlways(diskstatus::kTimeout); },
       "tonarc: /dev/fd0: no disk in the drive\n"},
      {"a bad sector in the third track",
       [](FakeDiskette& f) {
         f.failNext(diskstatus::kOk, 2);
         f.failNext(diskstatus::kBadCrc, 5);
       },
       "tonarc: /dev/fd0: sector 18: bad sector (the disk is now formatted only in part)\n"},
  };
  for (const Case& c : cases) {
    Cli cli;
    FakeDiskette& floppy = cli.floppy();
    floppy.disk = patternedDisk();
    c.fault(floppy);
    CliResult r = cli.run({"format", "/dev/fd0"});
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    if (c.err.empty()) expectBlankCatalogue(floppy.disk, patternedDisk(), c.what);
  }
}

TEST(CliNew, CreatesTheBlankImageAndReplacesOnlyWithForce) {
  ScratchDir dir;
  const fs::path image = dir / "new.sdk";
  Cli cli;
  CliResult r = cli.run({"new", image.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> blank = ScratchDir::read(image);
  ASSERT_EQ(blank.size(), kDiskBytes);
  expectBlankCatalogue(blank, std::vector<uint8_t>(kDiskBytes), "new");
  // F on an image of zeros gives the same bytes.
  {
    AppHarness h;
    h.home.write("D_IMAGES/Z.sdk", std::vector<uint8_t>(kDiskBytes));
    h.console.type("d");
    h.console.extended(scan::kRight);
    h.console.type("\r\rf");
    h.console.extended(scan::kRight);
    h.console.type("\r");
    EXPECT_FALSE(h.runScript());
    h.app.drives().drive1().volume.reset();
    EXPECT_EQ(ScratchDir::read(h.home / "D_IMAGES/Z.sdk"), blank);
  }

  dir.write("old.sdk", patternedDisk());
  r = cli.run({"new", (dir / "old.sdk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + (dir / "old.sdk").string() + ": already exists (--force replaces it)\n");
  EXPECT_EQ(ScratchDir::read(dir / "old.sdk"), patternedDisk());
  r = cli.run({"new", (dir / "old.sdk").string(), "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ScratchDir::read(dir / "old.sdk"), blank);

  {
    auto held = ImageFile::open(dir / "old.sdk");
    ASSERT_TRUE(std::holds_alternative<ImageFile>(held));
    r = cli.run({"new", (dir / "old.sdk").string(), "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tonarc: " + (dir / "old.sdk").string() +
                         ": image is busy: another program has it open\n");
  }
  fs::create_directory(dir / "folder");
  r = cli.run({"new", (dir / "folder").string(), "--force"});
  EXPECT_EQ(r.err, "tonarc: " + (dir / "folder").string() + ": is a directory\n");
  r = cli.run({"new", (dir / "no/such/folder.sdk").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + (dir / "no/such/folder.sdk").string() +
                       ": cannot create: No such file or directory\n");
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"folder", "new.sdk", "old.sdk"}));
}

TEST(CliRead, CopiesTheFloppyAsRolandToPcDoes) {
  AppHarness h;
  h.floppy.disk = patternedDisk();
  h.console.type("i\rDEMO\r");
  EXPECT_FALSE(h.runScript());
  const std::vector<uint8_t> byI = ScratchDir::read(h.home / "D_IMAGES/DEMO.sdk");
  ASSERT_EQ(byI, patternedDisk());

  ScratchDir dir;
  Cli cli;
  cli.floppy().disk = patternedDisk();
  CliResult r = cli.run({"read", "/dev/fd0", (dir / "copy.img").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ScratchDir::read(dir / "copy.img"), byI);
  EXPECT_EQ(cli.floppy().writes, 0);

  r = cli.run({"read", "/dev/fd0", (dir / "copy.img").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + (dir / "copy.img").string() +
                       ": already exists (--force replaces it)\n");
  r = cli.run({"read", (dir / "copy.img").string(), (dir / "other.img").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + (dir / "copy.img").string() +
                       ": not a floppy device (read copies a floppy into an image file)\n");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"copy.img"});
}

TEST(CliRead, ABadSectorFailsTheCopyUnlessIgnored) {
  for (bool ignore : {false, true}) {
    ScratchDir dir;
    Cli cli;
    FakeDiskette& floppy = cli.floppy();
    floppy.disk = patternedDisk();
    // The copy reads a cylinder (two tracks) at a time, and one that fails
    // again sector by sector.
    floppy.failNext(diskstatus::kOk, 3);      // tracks 0-2
    floppy.failNext(diskstatus::kBadCrc, 1);  // track 3 whole
    floppy.failNext(diskstatus::kOk, 11);     // sectors 18 to 28
    floppy.failNext(diskstatus::kBadCrc, 5);  // sector 29, every try
    std::vector<std::string> args = {"read", "/dev/fd0", (dir / "copy.img").string()};
    if (ignore) args.push_back("--ignore-bad-sectors");
    CliResult r = cli.run(args);
    if (!ignore) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "tonarc: /dev/fd0: sector 29: bad sector (--ignore-bad-sectors reads it as zeros)\n");
      EXPECT_TRUE(fs::is_empty(dir.path()));
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tonarc: /dev/fd0: sector 29: bad sector, taken as zeros\n");
    std::vector<uint8_t> want = patternedDisk();
    std::fill_n(want.begin() + 29 * kSectorBytes, kSectorBytes, 0);
    EXPECT_EQ(ScratchDir::read(dir / "copy.img"), want);
  }
}

// An image whose journal could not be named beside it could never be
// changed: new, read and convert refuse the name before making anything,
// and a link to such a name is refused as its target is.
TEST(CliNewImage, ANameWithoutRoomForItsJournalIsRefused) {
  const std::string longName = std::string(244, 'n') + ".img";  // 248 bytes
  struct Case {
    const char* what;
    std::vector<std::string> args;  // the image to make goes last
    std::string target;
    bool forced;
  };
  const Case cases[] = {
      {"new", {"new"}, longName, false},
      {"new through a link", {"new", "--force"}, "link.img", true},
      {"read", {"read", "/dev/fd0"}, longName, false},
      {"convert", {"convert", "source.img"}, longName, false},
      {"convert to HFE", {"convert", "source.img"}, std::string(244, 'h') + ".hfe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("source.img", patternedDisk());
    if (c.forced) {
      dir.write(longName, patternedDisk());
      fs::create_symlink(longName, dir / "link.img");
    }
    const std::vector<std::string> before = filesIn(dir.path());
    Cli cli;
    cli.floppy().disk = patternedDisk();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "source.img" ? (dir / a).string() : a);
    args.push_back((dir / c.target).string());
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tonarc: " + (dir / c.target).string() +
                         ": the name is too long: its journal's name would have 256 bytes, the "
                         "folder allows 255\n");
    EXPECT_EQ(filesIn(dir.path()), before);
    if (c.forced) {
      EXPECT_EQ(ScratchDir::read(dir / longName), patternedDisk());
    }
  }
}

TEST(CliWrite, WritesTheImageAsPcToRolandDoes) {
  ScratchDir dir;
  fs::path image = dir.write("disk.img", patternedDisk());
  Cli cli;
  FakeDiskette& floppy = cli.floppy();
  CliResult r = cli.run({"write", image.string(), "/dev/fd0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(floppy.disk, patternedDisk());
  EXPECT_EQ(floppy.writes, kDiskSectors / kSectorsPerTrack);
  EXPECT_EQ(ScratchDir::read(image), patternedDisk());
}

TEST(CliWrite, NothingReachesTheFloppyUnlessTheWholeImageReads) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    int failRead;
    std::function<void(FakeDiskette&)> fault;
    std::string err;
    int writes;
  };
  const Case cases[] = {
      {"an unreadable track", patternedDisk(), 5, [](FakeDiskette&) {},
       "tonarc: a.img: sector 27: Input/output error\n", 0},
      {"a disk of no W-30-family model", std::vector<uint8_t>(kDiskBytes), 0,
       [](FakeDiskette&) {},
       "tonarc: a.img: not a W-30-family disk: its header names no W-30, S-550, S-500, S-330, "
       "S-50 or S-10\n",
       0},
      {"a write-protected floppy", patternedDisk(), 0,
       [](FakeDiskette& f) { f.failAlways(diskstatus::kWriteProtected); },
       "tonarc: /dev/fd0: sector 0: write-protected disk\n", 5},
      {"no disk", patternedDisk(), 0, [](FakeDiskette& f) { f.failAlways(diskstatus::kTimeout); },
       "tonarc: /dev/fd0: no disk in the drive\n", 5},
  };
  for (const Case& c : cases) {
    Cli cli;
    MemoryBlocks& blocks = cli.memoryImage("a.img", c.image);
    if (c.failRead) blocks.failRead(c.failRead);
    FakeDiskette& floppy = cli.floppy();
    floppy.disk.assign(kDiskBytes, 0xEE);
    c.fault(floppy);
    CliResult r = cli.run({"write", "a.img", "/dev/fd0"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(floppy.writes, c.writes) << c.what;
    EXPECT_EQ(floppy.disk, std::vector<uint8_t>(kDiskBytes, 0xEE)) << c.what;
  }
}

}  // namespace
}  // namespace tonarc::testing

namespace tonarc::testing {
namespace {

TEST(CliProgress, OnStderrOnlyWhenItIsATerminal) {
  for (bool terminal : {false, true}) {
    ScratchDir dir;
    Cli cli;
    cli.errIsTerminal = terminal;
    cli.floppy().disk = patternedDisk();
    CliResult r = cli.run({"read", "/dev/fd0", (dir / "copy.img").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    if (!terminal) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_NE(r.err.find("\rreading /dev/fd0: 720/1440 (50%)"), std::string::npos);
    // The line is cleared at the end, so what follows starts clean.
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\x1b[K");
  }
}

}  // namespace
}  // namespace tonarc::testing
