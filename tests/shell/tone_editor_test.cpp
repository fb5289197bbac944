#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

// The byte offset in the tone block of each editor row's field, top to bottom.
constexpr int kRowOffset[13] = {0, 12, 16, 19, 22, 25, 71, 105, 37, 33, 28, 88, 8};

constexpr int kAreaByte = sectors::kToneParameterArea * kSectorBytes;
constexpr int kDirectoryByte = sectors::kToneDirectory * kSectorBytes;

uint8_t* blockOf(std::vector<uint8_t>& disk, int slot) {
  return disk.data() + kAreaByte + slot * kToneBlockBytes;
}

void syncEntry(std::vector<uint8_t>& disk, int slot) {
  std::memcpy(disk.data() + kDirectoryByte + slot * kDirectoryEntryBytes, blockOf(disk, slot),
              kDirectoryEntryBytes);
}

// Tone 1 has every edited field away from its limits and its other bytes
// patterned, so a write to a wrong byte shows; tone 2 is its subtone, tone 3
// a main tone in bank B, tone 4 is free.
DiskBuilder editorDisk() {
  DiskBuilder disk;
  disk.tone(0, "PIANO 1", 0, 0, 5).tone(1, "PIANO 2", 0, 0, 5, 0).tone(2, "BASS", 1, 0, 3);
  uint8_t* b = blockOf(disk.bytes(), 0);
  for (int i = 16; i < kToneBlockBytes; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  b[tone::kOrigTone] = 61;
  writeSampleAddress(b, tone::kStart, 1234);
  writeSampleAddress(b, tone::kEnd, 5000);
  writeSampleAddress(b, tone::kLoop, 2500);
  b[tone::kLoopMode] = 1;
  b[tone::kOutLevel] = 100;
  b[tone::kPitchFollow] = 0;
  b[tone::kFineTune] = 0xF6;  // -10
  b[tone::kPitchLfo] = 5;
  b[tone::kLfoRate] = 88;
  b[tone::kLoopTune] = 20;
  b[tone::kOutputAssign] = 2;
  syncEntry(disk.bytes(), 0);
  return disk;
}

// Columns [col, col + width) of a row of a screen, as UTF-8.
std::string cells(const CellScreen& screen, int row, int col, int width) {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(screen.at(row, c).ch);
  return utf8FromCp437(bytes);
}

// The index of the first byte where two disks differ, or -1.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

// Drive 1 reads the floppy, with the selection on the given slot.
struct EditorHarness : AppHarness {
  explicit EditorHarness(DiskBuilder disk = editorDisk(), int slot = 0) {
    floppy.disk = disk.bytes();
    console.type("d\r");
    for (int i = 0; i < slot; ++i) console.extended(kDown);
    EXPECT_FALSE(runScript());
    before = floppy.disk;
    screenBefore = console.screen();
    writesBefore = floppy.writes;
    readsBefore = floppy.reads;
    logBefore = floppy.log.size();
  }

  // '^', 'v', '<' and '>' are the arrow keys, '@' takes a snapshot; every
  // other character is that key.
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
        case '@':
          console.snapshot();
          break;
        default:
          console.key(static_cast<uint8_t>(k));
      }
    }
    EXPECT_FALSE(runScript());
  }

  const CellScreen& snap(size_t i) const { return console.snapshots().at(i); }

  // The disk as it was when the editor opened, with these bytes of tone 1's
  // block changed and its directory entry following them.
  std::vector<uint8_t> expectedDisk(int offset, const std::vector<uint8_t>& bytes) const {
    std::vector<uint8_t> want = before;
    std::copy(bytes.begin(), bytes.end(), blockOf(want, 0) + offset);
    syncEntry(want, 0);
    return want;
  }

  std::vector<uint8_t> before;
  CellScreen screenBefore;
  int writesBefore = 0;
  int readsBefore = 0;
  size_t logBefore = 0;
};

// Opens the editor, goes down to row index `row` (0-12) and adds the keys.
std::string onRow(int row, std::string_view keys) {
  return "\r" + std::string(row, 'v') + std::string(keys);
}

TEST(ToneEditor, OpensAWindowWithEveryRowOfTheSelectedTone) {
  EditorHarness h;
  h.keys("\r@v>\x1b@\x1b");  // OrigTone one up, so that Esc asks
  const CellScreen& open = h.snap(0);
  const char* rows[] = {
      "Name    : PIANO 1 ", "OrigTone: C#4     ", "Start   :   1234  ", "End     :   5000  ",
      "Loop    :   2500  ", "Loopmode: Alter   ", "Outlevel: 100     ", "Pitch f.: Off     ",
      "FineTune: -10     ", "P.LFO   :   5     ", "LFO Rate:  88     ", "LoopTune:  20     ",
      "OUTAssig:  3      ",
  };
  EXPECT_EQ(cells(open, 2, 13, 22), "╔════════════════════╗");
  EXPECT_EQ(cells(open, 16, 13, 22), "╚════════════════════╝");
  for (int i = 0; i < 13; ++i) {
    int row = 3 + i;
    EXPECT_EQ(cells(open, row, 13, 22), "║ " + std::string(rows[i]) + " ║") << "row " << row;
    for (int c = 13; c <= 34; ++c) {
      uint8_t want = c == 13 || c == 14 || c == 24 || c >= 33 ? 0x1F
                     : c < 24                                 ? 0x19
                     : i == 0                                 ? 0x31
                                                              : 0x1B;
      EXPECT_EQ(open.at(row, c).attr, want) << "row " << row << " column " << c;
    }
  }
  EXPECT_EQ(open.at(2, 13).attr, 0x1F);
  // The tone being edited keeps its bar in the list.
  for (int c = 40; c <= 49; ++c) EXPECT_EQ(open.at(2, c).attr, 0x1B) << c;
  // The status line names the editor's keys.
  EXPECT_EQ(cells(open, 23, 0, 80),
            " Tone: [↑↓] field  [←→] step value  [Enter] type value/name  [Esc] done  [W]ave ");

  // The save question, with the window still open.
  const CellScreen& asking = h.snap(1);
  EXPECT_EQ(cells(asking, 23, 0, 40), " Want you save changes? (ENTER-Y/ESC-N) ");
  EXPECT_EQ(asking.at(23, 1).attr, 0x0F);
  EXPECT_EQ(cells(asking, 3, 15, 9), "Name    :");

  // Esc: everything as it was.
  EXPECT_EQ(screenDiff(h.console.screen(), h.screenBefore), "");
  EXPECT_EQ(h.floppy.writes, h.writesBefore);
}

TEST(ToneEditor, UpAndDownStopAtTheFirstAndLastRow) {
  EditorHarness h;
  // Snapshots after: Up on the first row, Down, eleven Downs, Down on the
  // last row, Up, Left and Right (which move no row, and step LoopTune
  // down and back: no change, so Esc leaves at once); then a new opening.
  h.keys("\r^@v@vvvvvvvvvvv@v@^@<>@\x1b\r@");
  const int current[] = {0, 1, 12, 12, 11, 11, 0};
  ASSERT_EQ(h.console.snapshots().size(), std::size(current));
  for (size_t k = 0; k < std::size(current); ++k) {
    for (int i = 0; i < 13; ++i) {
      for (int c = 24; c <= 33; ++c) {
        uint8_t want = c == 24 || c == 33 ? 0x1F : i == current[k] ? 0x31 : 0x1B;
        EXPECT_EQ(h.snap(k).at(3 + i, c).attr, want)
            << "step " << k << " row " << 3 + i << " col " << c;
      }
    }
  }
}

struct StepCase {
  int row;
  std::vector<uint8_t> start;  // the field's bytes before; empty: as the disk has them
  std::string keys;
  std::vector<uint8_t> want;
  std::string text;  // the 8 cells of the value afterwards
};

// Each row at both of its limits: pushing past a limit stays there (no wrap),
// one step back moves by one.
TEST(ToneEditor, ArrowKeysStepEachRowWithinItsLimits) {
  const StepCase cases[] = {
      {0, {}, "<>", {}, "PIANO 1 "},
      {1, {0}, "<<>", {1}, "C#-     "},
      {1, {255}, ">><", {254}, "D-0     "},
      {1, {72}, ">", {73}, "C#5     "},
      {2, {0, 0, 0}, "<<>", {0, 0, 1}, "     1  "},
      {2, {0x03, 0x60, 0x00}, ">><", {0x03, 0x5F, 0xFF}, "221183  "},
      {2, {0x00, 0x00, 0xFF}, ">", {0x00, 0x01, 0x00}, "   256  "},
      {2, {0x01, 0x00, 0x00}, "<", {0x00, 0xFF, 0xFF}, " 65535  "},
      {2, {0x00, 0x00, 0x0A}, ">>>>>", {0x00, 0x00, 0x0F}, "    15  "},
      {3, {0, 0, 0}, "<<>", {0, 0, 1}, "     1  "},
      {3, {0x03, 0x60, 0x00}, ">><", {0x03, 0x5F, 0xFF}, "221183  "},
      {4, {0, 0, 0}, "<<>", {0, 0, 1}, "     1  "},
      {4, {0x03, 0x60, 0x00}, ">><", {0x03, 0x5F, 0xFF}, "221183  "},
      {5, {0}, "<<>", {1}, "Alter   "},
      {5, {3}, ">><", {2}, "One Shot"},
      {5, {2}, ">", {3}, "Reverse "},
      {5, {1}, "<", {0}, "Forward "},
      {6, {0}, "<<>", {1}, "  1     "},
      {6, {127}, ">><", {126}, "126     "},
      {7, {0}, "<<>", {1}, "On      "},
      {7, {1}, ">><", {0}, "Off     "},
      {8, {0xC0}, "<<>", {0xC1}, "-63     "},
      {8, {0x3F}, ">><", {0x3E}, " 62     "},
      {8, {0xC1}, "<", {0xC0}, "-64     "},
      {8, {0x00}, "<", {0xFF}, "- 1     "},
      {8, {0xFF}, ">", {0x00}, "  0     "},
      {9, {0}, "<<>", {1}, "  1     "},
      {9, {127}, ">><", {126}, "126     "},
      {10, {0}, "<<>", {1}, "  1     "},
      {10, {127}, ">><", {126}, "126     "},
      {11, {0xC0}, "<<>", {0xC1}, "-63     "},
      {11, {0x3F}, ">><", {0x3E}, " 62     "},
      {12, {0}, "<<>", {1}, " 2      "},
      {12, {7}, ">><", {6}, " 7      "},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " keys " + c.keys);
    DiskBuilder disk = editorDisk();
    std::copy(c.start.begin(), c.start.end(), blockOf(disk.bytes(), 0) + kRowOffset[c.row]);
    syncEntry(disk.bytes(), 0);
    EditorHarness h(disk);
    h.keys(onRow(c.row, c.keys) + "@\x1b\r");
    EXPECT_EQ(cells(h.snap(0), 3 + c.row, 25, 8), c.text);
    EXPECT_EQ(h.snap(0).at(3 + c.row, 25).attr, 0x31);
    EXPECT_EQ(firstDifference(h.floppy.disk, h.expectedDisk(kRowOffset[c.row], c.want)), -1);
  }
}

struct EntryCase {
  int row;
  std::vector<uint8_t> start;
  std::string typed;  // after Enter on the row, with the Enter or Esc that ends it
  std::vector<uint8_t> want;
  std::string text;
};

TEST(ToneEditor, TypedNumbersAreLimitedAndSignedOnesOutOfRangeGiveZero) {
  const EntryCase cases[] = {
      {2, {0, 0, 5}, "250000\r", {0x03, 0x60, 0x00}, "221184  "},
      {2, {0, 0, 5}, "221184\r", {0x03, 0x60, 0x00}, "221184  "},
      {2, {0, 0, 5}, "65535\r", {0x00, 0xFF, 0xFF}, " 65535  "},
      {2, {0, 0, 5}, "131071\r", {0x01, 0xFF, 0xFF}, "131071  "},
      {2, {0, 0, 5}, "1234567\r", {0x01, 0xE2, 0x40}, "123456  "},  // six digits
      {2, {0, 0, 5}, "-42\r", {0x00, 0x00, 0x2A}, "    42  "},
      {2, {0, 0, 5}, "-999999\r", {0x03, 0x60, 0x00}, "221184  "},
      {2, {0, 0, 5}, "\r", {0, 0, 0}, "     0  "},
      {2, {0, 0, 5}, "99\x1b", {0, 0, 5}, "     5  "},
      {3, {0, 0, 5}, "1000\r", {0x00, 0x03, 0xE8}, "  1000  "},
      {4, {0, 0, 5}, "777\r", {0x00, 0x03, 0x09}, "   777  "},
      {6, {100}, "300\r", {127}, "127     "},
      {6, {100}, "-5\r", {5}, "  5     "},
      {6, {100}, "\r", {0}, "  0     "},
      {6, {100}, "1234\r", {123}, "123     "},  // three digits
      {6, {100}, "-300\r", {127}, "127     "},
      {6, {100}, "12\x1b", {100}, "100     "},
      {9, {5}, "200\r", {127}, "127     "},
      {9, {5}, "77\r", {77}, " 77     "},
      {10, {88}, "64\r", {64}, " 64     "},
      {10, {88}, "128\r", {127}, "127     "},
      {8, {0xF6}, "-63\r", {0xC1}, "-63     "},
      {8, {0xF6}, "63\r", {0x3F}, " 63     "},
      {8, {0xF6}, "-64\r", {0}, "  0     "},
      {8, {0xF6}, "64\r", {0}, "  0     "},
      {8, {0xF6}, "200\r", {0}, "  0     "},
      {8, {0xF6}, "-200\r", {0}, "  0     "},
      {8, {0xF6}, "5-\r", {0xFB}, "- 5     "},
      {8, {0xF6}, "\r", {0}, "  0     "},
      {8, {0xF6}, "-12\x1b", {0xF6}, "-10     "},
      {11, {20}, "-10\r", {0xF6}, "-10     "},
      {11, {20}, "100\r", {0}, "  0     "},
      {11, {20}, "-1\r", {0xFF}, "- 1     "},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " typed " + c.typed);
    DiskBuilder disk = editorDisk();
    std::copy(c.start.begin(), c.start.end(), blockOf(disk.bytes(), 0) + kRowOffset[c.row]);
    syncEntry(disk.bytes(), 0);
    EditorHarness h(disk);
    h.keys(onRow(c.row, "\r" + c.typed) + "@\x1b\r");
    // The whole field shows the stored value, nothing left of what was typed.
    EXPECT_EQ(cells(h.snap(0), 3 + c.row, 25, 8), c.text);
    for (int col = 25; col <= 32; ++col) EXPECT_EQ(h.snap(0).at(3 + c.row, col).attr, 0x31) << col;
    EXPECT_EQ(firstDifference(h.floppy.disk, h.expectedDisk(kRowOffset[c.row], c.want)), -1);
  }
}

TEST(ToneEditor, EnterChangesNothingOnRowsWithoutAnEntry) {
  for (int row : {1, 5, 7, 12}) {
    SCOPED_TRACE("row " + std::to_string(row));
    EditorHarness h;
    // Enter, then keys a number entry would take, which the loop ignores.
    h.keys(onRow(row, "@\r5-\r@\x1b\r"));
    EXPECT_EQ(screenDiff(h.snap(1), h.snap(0)), "");
    EXPECT_EQ(firstDifference(h.floppy.disk, h.before), -1);
  }
}

TEST(ToneEditor, NameEntry) {
  struct Case {
    std::string typed;
    std::string name;
  };
  const Case cases[] = {
      {"\r", "PIANO 1 "},                                      // nothing typed: the old name stays
      {"AB\r", "AB      "},      {"NEWNAME12\r", "NEWNAME1"},  // eight characters at most
      {"lo w\r", "lo w    "},    {"XY\x1b\r", "PIANO 1 "},     // Esc starts the line over
      {"XY\x1bZ\r", "Z       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed " + c.typed);
    EditorHarness h;
    h.keys("\r\r" + c.typed + "@\x1b\r");
    EXPECT_EQ(cells(h.snap(0), 3, 25, 8), c.name);
    std::vector<uint8_t> name(c.name.begin(), c.name.end());
    EXPECT_EQ(firstDifference(h.floppy.disk, h.expectedDisk(0, name)), -1);
    EXPECT_EQ(h.text(2, 41, 8), c.name);
  }
}

// Name, OrigTone, Start, FineTune and OUTAssig changed, saved: the disk has
// exactly those bytes new, in both areas, and the buffers are what the disk
// holds.
TEST(ToneEditor, SaveWritesBothAreasAndReadsThemBack) {
  EditorHarness h;
  h.keys("\r\rGRAND\rv>v\r70000\rvvvvvv<<vvvv<\x1b@y^n@\r");
  EXPECT_EQ(cells(h.snap(0), 23, 1, 38), "Want you save changes? (ENTER-Y/ESC-N)");
  // Other keys at the question change nothing.
  EXPECT_EQ(screenDiff(h.snap(1), h.snap(0)), "");

  std::vector<uint8_t> want = h.before;
  uint8_t* b = blockOf(want, 0);
  std::memcpy(b, "GRAND   ", 8);
  b[tone::kOrigTone] = 62;
  b[16] = 0x01, b[17] = 0x11, b[18] = 0x70;  // 70000
  b[tone::kFineTune] = 0xF4;                 // -12
  b[tone::kOutputAssign] = 1;
  syncEntry(want, 0);
  EXPECT_EQ(firstDifference(h.floppy.disk, want), -1);
  const uint8_t* entry = h.floppy.disk.data() + kDirectoryByte;
  EXPECT_EQ(std::memcmp(entry, blockOf(h.floppy.disk, 0), 16), 0);

  // The directory, then the parameter area, each read back, then the list.
  struct Step {
    bool write;
    int sector, count;
  };
  const Step steps[] = {
      {true, 143, 1}, {true, 135, 8}, {false, 135, 8}, {false, 143, 1}, {false, 143, 1}};
  ASSERT_EQ(h.floppy.log.size() - h.logBefore, std::size(steps));
  for (size_t k = 0; k < std::size(steps); ++k) {
    const auto& access = h.floppy.log[h.logBefore + k];
    Chs at = chsOfSector(steps[k].sector);
    EXPECT_EQ(access.write, steps[k].write) << k;
    EXPECT_EQ(access.count, steps[k].count) << k;
    EXPECT_EQ(access.at.cylinder, at.cylinder) << k;
    EXPECT_EQ(access.at.head, at.head) << k;
    EXPECT_EQ(access.at.sector, at.sector) << k;
  }

  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), want.data() + kAreaByte, kToneAreaBytes), 0);
  EXPECT_EQ(std::memcmp(d1.volume->directoryBuffer.data(), want.data() + kDirectoryByte, kSectorBytes), 0);

  // The window is gone, the list shows the new name, the help line is back.
  for (int r = 2; r <= 16; ++r)
    EXPECT_EQ(cells(h.console.screen(), r, 13, 22), cells(h.screenBefore, r, 13, 22)) << r;
  EXPECT_EQ(h.text(2, 41, 8), "GRAND   ");
  EXPECT_EQ(h.cell(2, 41).attr, 0x1B);
  EXPECT_EQ(h.text(23, 1, 9), "[F]ormat ");
  EXPECT_EQ(h.text(6, 24, 15), "All Right!     ");
}

TEST(ToneEditor, DiscardLeavesDiskBuffersAndScreenAsTheyWere) {
  EditorHarness h;
  h.keys("\r\rGRAND\rv>v\r70000\rv>>v\r9\rvvvv<<vvvv<\x1b\x1b");
  EXPECT_EQ(h.floppy.writes, h.writesBefore);
  EXPECT_EQ(firstDifference(h.floppy.disk, h.before), -1);
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), h.before.data() + kAreaByte, kToneAreaBytes), 0);
  EXPECT_EQ(std::memcmp(d1.volume->directoryBuffer.data(), h.before.data() + kDirectoryByte, kSectorBytes),
            0);
  EXPECT_EQ(screenDiff(h.console.screen(), h.screenBefore), "");
  // Both areas were read again.
  ASSERT_EQ(h.floppy.log.size() - h.logBefore, 2u);
  EXPECT_EQ(h.floppy.log[h.logBefore].count, 8);
  EXPECT_EQ(h.floppy.log[h.logBefore + 1].count, 1);
}

// When the parameter area cannot be read again and the user ignores it, the
// buffer does not keep the discarded changes, so the next write of the areas
// cannot put them on the disk.
TEST(ToneEditor, DiscardKeepsNoChangeWhenTheAreaCannotBeReadAgain) {
  EditorHarness h;
  h.floppy.failNext(diskstatus::kBadCrc, 5);
  h.keys("\r\rLOST\rvv>>>\x1b\x1b@>\r");
  EXPECT_EQ(cells(h.snap(0), 10, 33, 14), " Retry  Ignore");
  Panel& d1 = h.app.drives().drive1();
  EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), h.before.data() + kAreaByte, kToneAreaBytes), 0);
  EXPECT_EQ(h.text(23, 1, 9), "[F]ormat ");

  // Opened again, OrigTone one up and saved: nothing of the lost edit
  // reaches the disk with it.
  h.keys("\rv>\x1b\r");
  EXPECT_EQ(h.floppy.writes, h.writesBefore + 2);
  EXPECT_EQ(firstDifference(h.floppy.disk, h.expectedDisk(kRowOffset[1], {62})), -1);
}

// Esc with nothing changed leaves at once: no save question, no read or
// write, the screen as it was. A value stepped away and back, or a name
// typed as it was, is no change.
TEST(ToneEditor, EscWithNothingChangedLeavesWithoutTheQuestion) {
  const char* cases[] = {"\r@\x1b", "\rv><@\x1b", "\r\rPIANO 1\r@\x1b"};
  for (const char* keys : cases) {
    SCOPED_TRACE(keys);
    EditorHarness h;
    h.keys(keys);
    EXPECT_EQ(h.floppy.reads, h.readsBefore);
    EXPECT_EQ(h.floppy.writes, h.writesBefore);
    EXPECT_EQ(screenDiff(h.console.screen(), h.screenBefore), "");
    EXPECT_EQ(h.app.ui().video.windowDepth(), 0);
    EXPECT_EQ(h.row(23), messageRow(messageText(1)));
  }
}

TEST(ToneEditor, EditsTheActiveDriveOnly) {
  EditorHarness h;
  auto image = h.home.path() / "D_IMAGES" / "TWO.SDK";
  DiskBuilder().tone(0, "IMGTONE", 1, 0, 2).writeTo(image);
  h.keys("\td>\r\r");
  ASSERT_EQ(h.text(2, 61, 8), "IMGTONE ");
  h.keys("\r\rON TWO\rv>\x1b\r");
  std::vector<uint8_t> imageBytes = ScratchDir::read(image);
  const uint8_t* b = blockOf(imageBytes, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), "ON TWO  ");
  EXPECT_EQ(b[tone::kOrigTone], 73);
  EXPECT_EQ(std::memcmp(imageBytes.data() + kDirectoryByte, b, 16), 0);
  EXPECT_EQ(h.text(2, 61, 8), "ON TWO  ");
  EXPECT_EQ(h.text(2, 41, 8), "PIANO 1 ");
  EXPECT_EQ(h.floppy.writes, h.writesBefore);
  EXPECT_EQ(firstDifference(h.floppy.disk, h.before), -1);
}

TEST(ToneEditor, OpensOnlyOnAToneOfASoundDisk) {
  // No source at all. M is refused the same way, so the two screens differ
  // only by what the editor drew.
  {
    AppHarness h;
    h.console.type("m");
    h.console.snapshot();
    h.console.type("\r");
    h.console.snapshot();
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(screenDiff(h.console.snapshots().at(1), h.console.snapshots().at(0)), "");
    EXPECT_EQ(h.floppy.reads, 0);
  }
  // A free slot, and a block whose bank byte names no bank.
  DiskBuilder odd = editorDisk();
  blockOf(odd.bytes(), 3)[tone::kBank] = 3;
  syncEntry(odd.bytes(), 3);
  struct Case {
    const char* what;
    DiskBuilder disk;
    int slot;
  };
  const Case cases[] = {{"free slot", editorDisk(), 3}, {"bank byte 3", odd, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorHarness h(c.disk, c.slot);
    // The Down after Enter reaches the command loop: the editor took nothing.
    h.keys("\r@v");
    EXPECT_EQ(screenDiff(h.snap(0), h.screenBefore), "");
    EXPECT_EQ(h.floppy.reads, h.readsBefore);
    EXPECT_EQ(h.app.drives().drive1().selectedTone, c.slot + 1);
  }
}

// A subtone and a tone of bank B open like any main tone of bank A, and a
// save changes their own block only.
TEST(ToneEditor, EditsSubtonesAndTonesOfBankB) {
  struct Case {
    int slot;
    const char* name;
  };
  const Case cases[] = {{1, "PIANO 2 "}, {2, "BASS    "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHarness h(editorDisk(), c.slot);
    h.keys("\r@\rX\r\x1b\r");
    EXPECT_EQ(cells(h.snap(0), 3, 15, 18), std::string("Name    : ") + c.name);
    std::vector<uint8_t> want = h.before;
    std::string name = std::string("X") + std::string(7, ' ');
    std::copy(name.begin(), name.end(), blockOf(want, c.slot));
    syncEntry(want, c.slot);
    EXPECT_EQ(firstDifference(h.floppy.disk, want), -1);
    EXPECT_EQ(h.text(2 + c.slot, 41, 8), "X       ");
  }
}

// A save whose writes the disk refuses: what the disk then holds is what the
// buffers and the panel show, and a Retry that gets through saves.
TEST(ToneEditor, SaveOnADiskThatRefusesTheWrites) {
  struct Case {
    const char* what;
    int failingWrites;    // write tries answered "write-protected"
    std::string answers;  // at the questions that follow
    bool saved;
  };
  const Case cases[] = {
      {"Cancel at both writes", 10, "\x1b\x1b", false},
      {"Retry after unprotecting", 5, "\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorHarness h;
    h.floppy.failNext(diskstatus::kWriteProtected, c.failingWrites);
    h.keys("\r\rGRAND\rv>\x1b\r@" + c.answers);
    EXPECT_EQ(cells(h.snap(0), 23, 1, 56),
              "Write protected disk!!! Unprotect disk and press [Retry]");

    std::vector<uint8_t> want = h.before;
    if (c.saved) {
      std::memcpy(blockOf(want, 0), "GRAND   ", 8);
      blockOf(want, 0)[tone::kOrigTone] = 62;
      syncEntry(want, 0);
    }
    EXPECT_EQ(firstDifference(h.floppy.disk, want), -1);
    Panel& d1 = h.app.drives().drive1();
    EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), want.data() + kAreaByte, kToneAreaBytes), 0);
    EXPECT_EQ(std::memcmp(d1.volume->directoryBuffer.data(), want.data() + kDirectoryByte, kSectorBytes),
              0);
    EXPECT_EQ(h.text(2, 41, 8), c.saved ? "GRAND   " : "PIANO 1 ");
    EXPECT_EQ(h.text(23, 1, 9), "[F]ormat ");
  }
}

// A read-back that fails may leave part of a sector in the buffer (the fake
// drive fills it with 0xE5). Whatever the user answers, the buffers end as
// the disk is: a later command that writes them back brings nothing onto the
// disk that it did not hold.
TEST(ToneEditor, AFailedReadBackLeavesNothingOfTheFailedRead) {
  struct Case {
    const char* what;
    bool save;
    int transfersBefore;  // floppy transfers that get through first
    std::string answer;   // at "Bad Sektor !!!"
  };
  const std::string ignore = ">\r", escape = "\x1b";
  const Case cases[] = {
      {"save, parameter area, Ignore", true, 2, ignore},
      {"save, parameter area, Esc", true, 2, escape},
      {"save, directory, Ignore", true, 3, ignore},
      {"discard, parameter area, Ignore", false, 0, ignore},
      {"discard, parameter area, Esc", false, 0, escape},
      {"discard, directory, Ignore", false, 1, ignore},
      {"discard, directory, Esc", false, 1, escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorHarness h;
    h.floppy.scribbleOnFailedReads = true;
    h.floppy.failNext(diskstatus::kOk, c.transfersBefore);
    h.floppy.failNext(diskstatus::kBadCrc, 5);
    h.keys("\r\rGRAND\rv>vvvvvvv>\x1b" + std::string(c.save ? "\r" : "\x1b") + "@" + c.answer);
    EXPECT_EQ(cells(h.snap(0), 23, 1, 14), "Bad Sektor !!!");

    std::vector<uint8_t> want = h.before;
    if (c.save) {
      uint8_t* b = blockOf(want, 0);
      std::memcpy(b, "GRAND   ", 8);
      b[tone::kOrigTone] = 62;
      b[tone::kFineTune] = 0xF7;  // -9
      syncEntry(want, 0);
    }
    EXPECT_EQ(firstDifference(h.floppy.disk, want), -1);
    Panel& d1 = h.app.drives().drive1();
    EXPECT_EQ(std::memcmp(d1.volume->toneAreaBuffer.data(), want.data() + kAreaByte, kToneAreaBytes), 0);
    EXPECT_EQ(std::memcmp(d1.volume->directoryBuffer.data(), want.data() + kDirectoryByte, kSectorBytes),
              0);
    EXPECT_EQ(h.text(2, 41, 8), c.save ? "GRAND   " : "PIANO 1 ");
    EXPECT_EQ(h.text(23, 1, 9), "[F]ormat ");
  }
}

}  // namespace
}  // namespace tonarc::testing
