#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "terminal/cp437.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

fs::path images(const AppHarness& h) { return h.home.path() / "D_IMAGES"; }

void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string cellsText(const CellScreen& screen, int row, int col, int width) {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(screen.at(row, c).ch);
  return utf8FromCp437(bytes);
}

std::string status(const AppHarness& h) { return h.row(23); }
bool statusIs(const AppHarness& h, std::string_view text) {
  return status(h).substr(1, text.size()) == text;
}

// I, Roland>>PC, then a name and Enter.
void toPc(AppHarness& h, std::string_view name) {
  h.console.type("i\r");
  h.console.type(name);
  h.console.type("\r");
}

// I, PC>>Roland, then the file `down` places down the chooser's list.
void toRoland(AppHarness& h, int down = 0) {
  h.console.type("i");
  h.console.extended(scan::kRight);
  h.console.type("\r");
  for (int i = 0; i < down; ++i) h.console.extended(scan::kDown);
  h.console.type("\r");
}

// D, FILE and the first image in D_IMAGES.
void chooseImage(AppHarness& h) {
  h.console.type("d");
  h.console.extended(scan::kRight);
  h.console.type("\r\r");
}

bool lockedByUs(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR);
  if (fd < 0) return false;
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

// Screens shown while the command ran: every present() is kept.
class RecordingConsole : public HeadlessConsole {
 public:
  void present() override {
    HeadlessConsole::present();
    frames.push_back(screen());
  }
  std::vector<CellScreen> frames;
};

TEST(ImageTransfer, FloppyToImageCopiesAllSectorsWithTheBarFilling) {
  RecordingConsole console;
  FakeDiskette floppy;
  ScratchDir home;
  App app(console, floppy, home.path());
  app.startUp();
  floppy.disk = patternedDisk();
  console.type("i\rDEMO\r");
  try {
    app.commandLoop();
  } catch (const KeyScriptExhausted&) {
  }

  fs::path file = home.path() / "D_IMAGES" / "DEMO.sdk";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 737280u);
  EXPECT_EQ(ScratchDir::read(file), floppy.disk);
  EXPECT_EQ(filesIn(home.path() / "D_IMAGES"), std::vector<std::string>{"DEMO.sdk"});
  EXPECT_EQ(floppy.writes, 0);
  // The header, then every track once, in order.
  ASSERT_EQ(floppy.log.size(), 1u + kDiskSectors / kSectorsPerTrack);
  for (int s = 0; s < kDiskSectors; s += kSectorsPerTrack) {
    Chs want = chsOfSector(s);
    const auto& access = floppy.log[1 + s / kSectorsPerTrack];
    EXPECT_EQ(access.count, kSectorsPerTrack);
    EXPECT_EQ(access.at.cylinder * 100 + access.at.head * 10 + access.at.sector,
              want.cylinder * 100 + want.head * 10 + want.sector)
        << s;
  }

  // The last screen with the window open shows the bar full; one before it
  // nineteen cells of twenty.
  auto barCells = [](const CellScreen& screen) {
    int done = 0;
    for (int c = 28; c < 48; ++c) done += screen.at(9, c).ch == 0xB2;
    return done;
  };
  int last = -1;
  for (int k = 0; k < static_cast<int>(console.frames.size()); ++k) {
    if (console.frames[k].at(7, 26).ch == 0xC9) last = k;
  }
  ASSERT_GE(last, 1);
  const CellScreen& full = console.frames[last];
  EXPECT_EQ(barCells(full), 20);
  EXPECT_EQ(full.at(9, 47), (Cell{0xB2, 0x1B}));
  EXPECT_EQ(cellsText(full, 23, 1, 37), "Reading or writing Roland disk image.");
  EXPECT_EQ(barCells(console.frames[last - 1]), 19);

  // Afterwards the window is gone, the help line and the Tone lamp are back.
  const CellScreen& end = console.screen();
  EXPECT_EQ(end.rowText(23), messageRow("Wrote D_IMAGES/DEMO.sdk"));
  EXPECT_EQ(end.at(11, 2), (Cell{0xB3, 0x07}));
  EXPECT_EQ(end.at(2, 2), (Cell{0xDD, 0x06}));
  EXPECT_NE(end.at(7, 26).ch, 0xC9);
}

TEST(ImageTransfer, TheWindowTitleFieldBarAndLamp) {
  AppHarness h;
  h.console.type("i\r");
  h.console.snapshot();
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  const CellScreen& open = h.console.snapshots()[0];
  EXPECT_EQ(open.at(7, 26), (Cell{0xC9, 0x1B}));
  EXPECT_EQ(open.at(10, 49), (Cell{0xBC, 0x1B}));
  EXPECT_EQ(cellsText(open, 7, 26, 16), "╔═╣ Roland>>PC ╠");
  EXPECT_EQ(cellsText(open, 8, 28, 9), "Filename:");
  std::string bar;
  for (int c = 28; c < 48; ++c) bar += static_cast<char>(open.at(9, c).ch);
  EXPECT_EQ(bar, std::string(20, '\xFE'));
  EXPECT_EQ(open.at(9, 48).ch, ' ');
  EXPECT_EQ(open.at(11, 2), (Cell{0xDD, 0x06}));
  EXPECT_EQ(open.at(2, 2), (Cell{0xB3, 0x07}));
  EXPECT_TRUE(open.cursorVisible);
  EXPECT_EQ(open.cursorRow * 100 + open.cursorCol, 8 * 100 + 37);
}

TEST(ImageTransfer, TheExtensionFollowsTheModel) {
  struct Case {
    const char* model;
    const char* file;
  };
  const Case cases[] = {{"S-50    ", "DEMO.s50"},
                        {"W-30    ", "DEMO.sdk"},
                        {"S550    ", "DEMO.sdk"},
                        {"S-10    ", "DEMO.sdk"}};
  for (const Case& c : cases) {
    AppHarness h;
    h.floppy.disk = patternedDisk(c.model);
    toPc(h, "DEMO");
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(filesIn(images(h)), std::vector<std::string>{c.file}) << c.model;
    EXPECT_EQ(ScratchDir::read(images(h) / c.file), h.floppy.disk) << c.model;
  }
}

TEST(ImageTransfer, GivingUpCreatesNothing) {
  struct Case {
    const char* what;
    std::function<void(AppHarness&)> script;
    const char* message;
    int floppyReads;
  };
  const Case cases[] = {
      {"Esc at the direction question", [](AppHarness& h) { h.console.type("i\x1b"); },
       "User Abort!!!", 0},
      {"an empty name", [](AppHarness& h) { h.console.type("i\r\r"); }, "User Abort!!!", 0},
      {"Esc at the bad-sector question on sector 0",
       [](AppHarness& h) {
         h.floppy.failNext(diskstatus::kBadCrc, 5);
         h.console.type("i\rDEMO\r\x1b");
       },
       "Invalid track 0 - cant read header!!!", 5},
      {"Cancel at the insert-disk question on sector 0",
       [](AppHarness& h) {
         h.floppy.failAlways(diskstatus::kTimeout);
         h.console.type("i\rDEMO\r");
         h.console.extended(scan::kRight);
         h.console.type("\r");
       },
       "User Abort!!!", 5},
      {"Esc at the bad-sector question on sector 700",
       [](AppHarness& h) {
         // The header and 77 tracks; track 77 (sectors 693-701) fails, and
         // then, read sector by sector, its sector 700.
         h.floppy.failNext(diskstatus::kOk, 1 + 77);
         h.floppy.failNext(diskstatus::kBadCrc, 1);
         h.floppy.failNext(diskstatus::kOk, 7);
         h.floppy.failNext(diskstatus::kBadCrc, 5);
         h.console.type("i\rDEMO\r\x1b");
       },
       "User Abort!!!", 1 + 77 + 1 + 7 + 5},
      {"a name with a slash", [](AppHarness& h) { h.console.type("i\r../X\r"); },
       "A file name cannot hold a \"/\"!", 0},
  };
  for (const Case& c : cases) {
    AppHarness h;
    h.floppy.disk = patternedDisk();
    c.script(h);
    EXPECT_FALSE(h.runScript()) << c.what;
    EXPECT_TRUE(statusIs(h, c.message)) << c.what << ": " << status(h);
    EXPECT_EQ(filesIn(images(h)), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(filesIn(h.home.path()).size(), 3u) << c.what;  // only the working directories
    EXPECT_EQ(h.floppy.reads, c.floppyReads) << c.what;
    EXPECT_EQ(h.cell(11, 2), (Cell{0xB3, 0x07})) << c.what;
    EXPECT_EQ(h.cell(2, 2), (Cell{0xDD, 0x06})) << c.what;
    EXPECT_EQ(h.console.screen().at(7, 26).ch == 0xC9, false) << c.what;
  }
}

TEST(ImageTransfer, AnIgnoredBadSectorIsCopiedAsZerosAndTheCopyGoesOn) {
  AppHarness h;
  h.floppy.disk = patternedDisk();
  // Track 2 (sectors 18-26) fails; read sector by sector, its sector 20.
  h.floppy.failNext(diskstatus::kOk, 1 + 2);
  h.floppy.failNext(diskstatus::kBadCrc, 1);
  h.floppy.failNext(diskstatus::kOk, 2);
  h.floppy.failNext(diskstatus::kBadCrc, 5);
  h.console.type("i\rDEMO\r");
  h.console.extended(scan::kRight);  // Ignore
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  auto copy = ScratchDir::read(images(h) / "DEMO.sdk");
  ASSERT_EQ(copy.size(), 737280u);
  // Sector 20 holds zeros, never what a buffer held; every other sector is the disk's.
  for (int s = 0; s < kDiskSectors; ++s) {
    if (s == 20) continue;
    ASSERT_EQ(std::memcmp(copy.data() + 512 * s, h.floppy.sector(s).data(), 512), 0) << s;
  }
  EXPECT_TRUE(std::all_of(copy.begin() + 512 * 20, copy.begin() + 512 * 21,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(status(h),
            messageRow("Wrote D_IMAGES/DEMO.sdk; 1 unreadable sectors written as zeros"));
}

TEST(ImageTransfer, AGivenUpCopyLeavesAnOlderImageOfThatNameWhole) {
  AppHarness h;
  std::vector<uint8_t> old = DiskBuilder().tone(0, "OLD", 0, 0, 1).bytes();
  writeFile(images(h) / "DEMO.sdk", old);
  h.floppy.disk = patternedDisk();
  h.floppy.failNext(diskstatus::kOk, 1 + 100);
  h.floppy.failAlways(diskstatus::kTimeout);
  h.console.type("i\rDEMO\r\x1b");
  EXPECT_FALSE(h.runScript());
  EXPECT_TRUE(statusIs(h, "User Abort!!!"));
  EXPECT_EQ(ScratchDir::read(images(h) / "DEMO.sdk"), old);
  EXPECT_EQ(filesIn(images(h)), std::vector<std::string>{"DEMO.sdk"});

  // A whole copy then replaces it, once asked.
  h.floppy.clearScript();
  toPc(h, "DEMO");
  h.console.extended(scan::kLeft);  // Replace
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(ScratchDir::read(images(h) / "DEMO.sdk"), h.floppy.disk);
  EXPECT_EQ(filesIn(images(h)), std::vector<std::string>{"DEMO.sdk"});
}

TEST(ImageTransfer, AnImageAPanelShowsIsNeverReplaced) {
  AppHarness h;
  std::vector<uint8_t> shown = DiskBuilder().tone(0, "SHOWN", 0, 0, 1).bytes();
  DiskBuilder().tone(0, "SHOWN", 0, 0, 1).writeTo(images(h) / "DEMO.sdk");
  h.console.key(keys::kTab);
  chooseImage(h);
  h.floppy.disk = patternedDisk();
  toPc(h, "DEMO");
  EXPECT_FALSE(h.runScript());
  EXPECT_TRUE(statusIs(h, "DEMO.sdk is shown in DRIVE 2 and cannot be replaced!")) << status(h);
  EXPECT_EQ(ScratchDir::read(images(h) / "DEMO.sdk"), shown);
  EXPECT_EQ(h.floppy.reads, 1);  // the header only
  EXPECT_TRUE(h.app.drives().drive2().volume != nullptr);
  EXPECT_EQ(h.text(2, 61, 8), "SHOWN   ");
}

TEST(ImageTransfer, AFileThatCannotBeCreatedIsReportedAndNothingIsRead) {
  AppHarness h;
  fs::remove_all(images(h));
  h.floppy.disk = patternedDisk();
  toPc(h, "DEMO");
  EXPECT_FALSE(h.runScript());
  EXPECT_TRUE(statusIs(h, "Cannot create image file: No such file or directory")) << status(h);
  EXPECT_EQ(h.floppy.reads, 1);
  EXPECT_FALSE(fs::exists(images(h)));
}

TEST(ImageTransfer, ImageToFloppyWritesEverySector) {
  AppHarness h;
  std::vector<uint8_t> image = patternedDisk();
  writeFile(images(h) / "DEMO.sdk", image);
  toRoland(h);
  h.console.snapshot();
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.disk, image);
  // A track at a time.
  EXPECT_EQ(h.floppy.writes, kDiskSectors / kSectorsPerTrack);
  for (const auto& access : h.floppy.log) EXPECT_EQ(access.count, kSectorsPerTrack);
  EXPECT_EQ(h.floppy.reads, 0);
  EXPECT_TRUE(statusIs(h, "Wrote DEMO.sdk to the diskette "));
  EXPECT_FALSE(lockedByUs(images(h) / "DEMO.sdk"));  // closed again
  EXPECT_EQ(ScratchDir::read(images(h) / "DEMO.sdk"), image);
}

TEST(ImageTransfer, AShortImageIsWrittenWithZerosPastItsEnd) {
  AppHarness h;
  std::vector<uint8_t> image = patternedDisk();
  image.resize(512 * 100 + 100);
  writeFile(images(h) / "SHORT.sdk", image);
  h.floppy.disk.assign(kDiskBytes, 0xEE);
  toRoland(h);
  h.console.snapshot();
  h.console.extended(scan::kRight);  // Write!
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.console.snapshots().at(0).rowText(23),
            messageRow("SHORT.sdk is 51,300 of 737,280 bytes: write zeros for the rest?"));
  std::vector<uint8_t> want = image;
  want.resize(kDiskBytes, 0);
  EXPECT_EQ(h.floppy.disk, want);
  EXPECT_EQ(h.floppy.writes, kDiskSectors / kSectorsPerTrack);
}

TEST(ImageTransfer, AWriteProtectedFloppyAsksAndCancelEndsTheTransfer) {
  AppHarness h;
  DiskBuilder().tone(0, "IMAGE", 0, 0, 1).writeTo(images(h) / "DEMO.sdk");
  std::vector<uint8_t> before = h.floppy.disk = patternedDisk();
  h.floppy.failAlways(diskstatus::kWriteProtected);
  toRoland(h);
  h.console.snapshot();
  h.console.extended(scan::kRight);  // Cancel
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(h.console.snapshots().size(), 1u);
  EXPECT_EQ(h.console.snapshots()[0].rowText(23).substr(1, 23), "Write protected disk!!!");
  EXPECT_TRUE(statusIs(h, "User Abort!!!"));
  EXPECT_EQ(h.floppy.disk, before);
  EXPECT_EQ(h.floppy.writes, 5);
  EXPECT_FALSE(lockedByUs(images(h) / "DEMO.sdk"));
}

TEST(ImageTransfer, ImageToFloppyRefusals) {
  struct Case {
    const char* what;
    std::function<void(AppHarness&)> script;
    const char* message;
  };
  const Case cases[] = {
      {"Esc in the file chooser",
       [](AppHarness& h) {
         h.console.type("i");
         h.console.extended(scan::kRight);
         h.console.type("\r\x1b");
       },
       "User Abort!!!"},
      {"a file another program holds",
       [](AppHarness& h) {
         int fd = ::open((images(h) / "DEMO.sdk").c_str(), O_RDWR);
         ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
         toRoland(h);
         EXPECT_FALSE(h.runScript());
         ::close(fd);
       },
       "Image file is in use by another program"},
  };
  for (const Case& c : cases) {
    AppHarness h;
    DiskBuilder().writeTo(images(h) / "DEMO.sdk");
    std::vector<uint8_t> before = h.floppy.disk = patternedDisk();
    c.script(h);
    EXPECT_FALSE(h.runScript()) << c.what;
    EXPECT_TRUE(statusIs(h, c.message)) << c.what << ": " << status(h);
    EXPECT_EQ(h.floppy.writes, 0) << c.what;
    EXPECT_EQ(h.floppy.disk, before) << c.what;
    EXPECT_EQ(h.cell(11, 2), (Cell{0xB3, 0x07})) << c.what;
  }
}

TEST(ImageTransfer, BothPanelsKeepTheirSourcesAndTheFloppyPanelShowsWhatWasWritten) {
  AppHarness h;
  std::vector<uint8_t> image = DiskBuilder().tone(0, "IMAGE", 0, 0, 2).memo({"IMAGE MEMO"}).bytes();
  writeFile(images(h) / "A.sdk", image);
  chooseImage(h);
  h.floppy.disk = DiskBuilder().tone(3, "FLOPPY", 1, 0, 4).memo({"FLOPPY MEMO"}).bytes();
  h.console.key(keys::kTab);
  h.console.type("d\r");
  h.console.key(keys::kTab);  // back to DRIVE 1
  EXPECT_FALSE(h.runScript());
  Panel& d1 = h.app.drives().drive1();
  Panel& d2 = h.app.drives().drive2();
  ASSERT_EQ(d1.sourceKind(), SourceKind::Image);
  ASSERT_EQ(d2.sourceKind(), SourceKind::Floppy);
  auto d1Area = d1.volume->toneAreaBuffer;
  auto d1Dir = d1.volume->directoryBuffer;
  auto d2Area = d2.volume->toneAreaBuffer;
  auto d2Dir = d2.volume->directoryBuffer;
  CellScreen before = h.console.screen();

  // The floppy into an image: nothing on screen or in the buffers changes.
  toPc(h, "COPY");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(ScratchDir::read(images(h) / "COPY.sdk").size(), 737280u);
  EXPECT_EQ(status(h), messageRow("Wrote D_IMAGES/COPY.sdk"));
  for (int c = 0; c < kScreenCols; ++c) before.at(23, c) = h.cell(23, c);
  EXPECT_EQ(d1.volume->toneAreaBuffer, d1Area);
  EXPECT_EQ(d1.volume->directoryBuffer, d1Dir);
  EXPECT_EQ(d2.volume->toneAreaBuffer, d2Area);
  EXPECT_EQ(d2.volume->directoryBuffer, d2Dir);
  EXPECT_EQ(screenDiff(h.console.screen(), before), "");

  // DRIVE 1's own image onto the floppy, read through the panel's open file.
  // DRIVE 2 then shows the disk the floppy now holds: its old catalogue
  // would be written over the copy by the next tone or memo command.
  toRoland(h);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.disk, image);
  EXPECT_EQ(&h.app.drives().active(), &d1);
  EXPECT_EQ(d1.sourceKind(), SourceKind::Image);
  EXPECT_TRUE(d1.volume != nullptr);
  EXPECT_TRUE(lockedByUs(images(h) / "A.sdk"));
  EXPECT_EQ(d1.imageName, "A.sdk");
  EXPECT_EQ(d1.volume->toneAreaBuffer, d1Area);
  EXPECT_EQ(d1.volume->directoryBuffer, d1Dir);
  EXPECT_EQ(d2.sourceKind(), SourceKind::Floppy);
  EXPECT_TRUE(std::equal(d2.volume->directoryBuffer.begin(), d2.volume->directoryBuffer.end(),
                         image.begin() + sectors::kToneDirectory * kSectorBytes));
  EXPECT_TRUE(std::equal(d2.volume->toneAreaBuffer.begin(), d2.volume->toneAreaBuffer.end(),
                         image.begin() + sectors::kToneParameterArea * kSectorBytes));
  EXPECT_EQ(cellsText(h.console.screen(), 2, 61, 8), "IMAGE   ");
  EXPECT_EQ(cellsText(h.console.screen(), 5, 61, 8), "        ");  // FLOPPY was slot 3
  // Its selected tone 1, a free slot before, now holds IMAGE: its details say so.
  EXPECT_EQ(cellsText(h.console.screen(), 19, 76, 2), "**");
  EXPECT_EQ(cellsText(h.console.screen(), 20, 65, 5), "30KHz");
  EXPECT_EQ(cellsText(h.console.screen(), 20, 76, 2), " 2");
  EXPECT_EQ(cellsText(h.console.screen(), 21, 65, 1), "A");
  EXPECT_EQ(cellsText(h.console.screen(), 17, 26, 12), cellsText(h.console.screen(), 17, 11, 12));
  // DRIVE 1's part of the screen is as it was.
  for (int row = 0; row < 23; ++row) {
    EXPECT_EQ(cellsText(h.console.screen(), row, 41, 19), cellsText(before, row, 41, 19)) << row;
  }
  EXPECT_TRUE(statusIs(h, "Wrote ")) << status(h);
}

// Roland>>PC to the name of an image no panel shows: asked first. Enter
// writes the first free numbered name beside it, Replace writes over it,
// Cancel and Esc read no more than the header.
TEST(ImageTransfer, RolandToPcAsksBeforeReplacingAnImage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> arrows;  // then Enter, or Esc when escape
    bool escape;
    std::vector<std::string> files;
    std::string copy;  // the file that holds the floppy afterwards; none when kept
    std::string status;
  };
  const Case cases[] = {
      {"Enter: a new name",
       {},
       false,
       {"blank-2.sdk", "blank-3.sdk", "blank.sdk"},
       "blank-3.sdk",
       "Wrote D_IMAGES/blank-3.sdk"},
      {"Replace",
       {scan::kLeft},
       false,
       {"blank-2.sdk", "blank.sdk"},
       "blank.sdk",
       "Wrote D_IMAGES/blank.sdk"},
      {"Cancel", {scan::kRight}, false, {"blank-2.sdk", "blank.sdk"}, "", "User Abort!!!"},
      {"Esc", {}, true, {"blank-2.sdk", "blank.sdk"}, "", "User Abort!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    const std::vector<uint8_t> old = DiskBuilder().tone(0, "OLD", 0, 0, 1).bytes();
    writeFile(images(h) / "blank.sdk", old);
    writeFile(images(h) / "blank-2.sdk", {1});
    h.floppy.disk = patternedDisk();
    toPc(h, "blank");
    h.console.snapshot();
    for (uint8_t arrow : c.arrows) h.console.extended(arrow);
    h.console.key(c.escape ? keys::kEsc : keys::kEnter);
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.console.snapshots().at(0).rowText(23),
              messageRow("D_IMAGES/blank.sdk exists: Replace, New name or Cancel?"));
    EXPECT_EQ(filesIn(images(h)), c.files);
    EXPECT_EQ(status(h), messageRow(c.status));
    if (c.copy.empty()) {
      EXPECT_EQ(h.floppy.reads, 1);
    } else {
      EXPECT_EQ(ScratchDir::read(images(h) / c.copy), h.floppy.disk);
    }
    if (c.copy != "blank.sdk") {
      EXPECT_EQ(ScratchDir::read(images(h) / "blank.sdk"), old);
    }
    EXPECT_EQ(ScratchDir::read(images(h) / "blank-2.sdk"), std::vector<uint8_t>{1});
  }
}

// Names as long as a file name may be, in any case; an extension typed is
// not added again.
TEST(ImageTransfer, RolandToPcTakesLongNamesInAnyCase) {
  const std::string longName = std::string(100, 'a') + " Z";
  struct Case {
    std::string typed;
    std::string file;
  };
  const Case cases[] = {
      {"my backup disk", "my backup disk.sdk"},
      {"Backup.SDK", "Backup.SDK"},
      {longName, longName + ".sdk"},
      {std::string(243, 'x'), std::string(243, 'x') + ".sdk"},
      {std::string(250, 'y'), std::string(243, 'y') + ".sdk"},  // the rest is not taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AppHarness h;
    h.floppy.disk = patternedDisk();
    toPc(h, c.typed);
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(filesIn(images(h)), std::vector<std::string>{c.file});
    EXPECT_EQ(ScratchDir::read(images(h) / c.file), h.floppy.disk);
    // The window showed the end of the name, the status line says all it can.
    EXPECT_EQ(status(h).substr(0, 16), " Wrote D_IMAGES/");
  }
}

// PC>>Roland of a raw image that is not a whole disk: a longer file is
// refused with its size; a shorter one asks first, and Cancel writes nothing.
TEST(ImageTransfer, PcToRolandOfAFileThatIsNotAWholeDisk) {
  struct Case {
    const char* what;
    size_t bytes;
    std::string status;
  };
  const Case cases[] = {
      {"a 1.44 MB disk", 1474560,
       "DEMO.sdk is 1,474,560 bytes, more than a disk's 737,280: not written!"},
      {"one byte more", 737281,
       "DEMO.sdk is 737,281 bytes, more than a disk's 737,280: not written!"},
      {"shorter, Cancel", 737279, "User Abort!!!"},
      {"empty, Cancel", 0, "User Abort!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h;
    std::vector<uint8_t> image = patternedDisk();
    image.resize(c.bytes, 0x11);
    writeFile(images(h) / "DEMO.sdk", image);
    const std::vector<uint8_t> before = h.floppy.disk = patternedDisk("S550    ");
    toRoland(h);
    h.console.snapshot();
    h.console.type("\r");  // Cancel, where asked
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(status(h), messageRow(c.status));
    if (c.bytes < kDiskBytes) {
      EXPECT_EQ(h.console.snapshots().at(0).rowText(23),
                messageRow("DEMO.sdk is " + std::string(c.bytes == 0 ? "0" : "737,279") +
                           " of 737,280 bytes: write zeros for the rest?"));
    }
    EXPECT_EQ(h.floppy.writes, 0);
    EXPECT_EQ(h.floppy.disk, before);
    EXPECT_FALSE(lockedByUs(images(h) / "DEMO.sdk"));
  }
}

}  // namespace
}  // namespace tonarc::testing
