#include <gtest/gtest.h>

#include <cstring>

#include "support/app_harness.h"
#include "support/disk_builder.h"

namespace tonarc::testing {
namespace {

// A harness whose drive shows a floppy with this memo.
struct MemoHarness : AppHarness {
  explicit MemoHarness(const std::vector<std::string>& memo, bool onDrive2 = false) {
    DiskBuilder disk;
    disk.memo(memo);
    // Bytes around the memo that the editor must keep.
    uint8_t* s = disk.sector(134).data();
    for (int i = 0; i < 51; ++i) s[i] = static_cast<uint8_t>(0xA0 + i);
    for (int i = 111; i < 512; ++i) s[i] = static_cast<uint8_t>(i);
    floppy.disk = disk.bytes();
    if (onDrive2) console.key(0x09);
    console.type("d\r");
    EXPECT_FALSE(runScript());
    original = std::vector<uint8_t>(floppy.sector(134).begin(), floppy.sector(134).end());
    writesBefore = floppy.writes;
  }
  std::string memoRow(int line, int col = 11) const { return text(16 + line, col, 12); }
  std::vector<uint8_t> original;
  int writesBefore = 0;
};

TEST(MemoEditor, EscEscWritesNothing) {
  MemoHarness h({"LINE ONE", "LINE TWO"});
  h.console.type("m");
  h.console.snapshot();
  h.console.type("\x1b");
  h.console.snapshot();
  h.console.type("\x1b");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.writes, h.writesBefore);
  EXPECT_EQ(h.memoRow(1), "LINE ONE    ");
  EXPECT_EQ(h.memoRow(2), "LINE TWO    ");
  ASSERT_EQ(h.console.snapshots().size(), 2u);
  // While editing: the Memo lamp lit, the Tone lamp out, the marker on line 1.
  const CellScreen& editing = h.console.snapshots()[0];
  EXPECT_EQ(editing.at(8, 2), (Cell{0xDD, 0x06}));
  EXPECT_EQ(editing.at(2, 2), (Cell{0xB3, 0x07}));
  EXPECT_EQ(editing.at(17, 10), (Cell{0x10, 0x0F}));
  // The status line names the editor's keys.
  EXPECT_EQ(editing.rowText(23).substr(0, 55), " Memo: [↑↓] line  [Enter] type the line  [Esc] done");
  EXPECT_EQ(editing.at(23, 1).attr, 0x0F);
  // Asking: the marker gone, the question on row 23.
  const CellScreen& asking = h.console.snapshots()[1];
  EXPECT_EQ(asking.at(17, 10).ch, ' ');
  EXPECT_EQ(asking.rowText(23).substr(1, 38), "Want you save changes? (ENTER-Y/ESC-N)");
  // Afterwards: lamps back, the help line back.
  EXPECT_EQ(h.cell(2, 2), (Cell{0xDD, 0x06}));
  EXPECT_EQ(h.cell(8, 2), (Cell{0xB3, 0x07}));
  EXPECT_EQ(h.row(23).substr(1, 9), "[F]ormat ");
}

TEST(MemoEditor, EnterWithNothingTypedKeepsTheLine) {
  MemoHarness h({"KEEP ME"});
  h.console.type("m\r\r\x1b\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.memoRow(1), "KEEP ME     ");
  EXPECT_EQ(std::memcmp(h.floppy.sector(134).data() + 51, "KEEP ME     ", 12), 0);
}

// Esc in the field clears what is typed; Esc on the empty field leaves it
// with the line as it was, and the next Esc leaves the editor.
TEST(MemoEditor, EscOnAnEmptyFieldLeavesItAsCancel) {
  MemoHarness h({"KEEP ME"});
  h.console.type("m\rNEW\x1b\x1b\x1b\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.memoRow(1), "KEEP ME     ");
  EXPECT_EQ(std::memcmp(h.floppy.sector(134).data() + 51, "KEEP ME     ", 12), 0);
  EXPECT_EQ(h.row(23).substr(1, 9), "[F]ormat ");
}

TEST(MemoEditor, TypedLineIsStoredInterleavedAndTheRestOfTheSectorKept) {
  MemoHarness h({"ONE", "TWO", "THREE", "FOUR", "FIVE"});
  h.console.type("m");
  h.console.extended(0x50);
  h.console.extended(0x50);
  h.console.type("\rHELLO\r\x1b\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.writes, h.writesBefore + 1);
  const uint8_t* s = h.floppy.sector(134).data();
  const char* want = "HELLO       ";
  for (int c = 0; c < 12; ++c) EXPECT_EQ(s[63 + 4 * c + 1], want[c]) << "character " << c;
  // Lines 2, 4 and 5 at their interleaved places, NULs now spaces.
  const char* two = "TWO         ";
  const char* four = "FOUR        ";
  for (int c = 0; c < 12; ++c) {
    EXPECT_EQ(s[63 + 4 * c], two[c]) << c;
    EXPECT_EQ(s[63 + 4 * c + 2], four[c]) << c;
  }
  for (int i = 0; i < 51; ++i) EXPECT_EQ(s[i], h.original[i]) << i;
  for (int i = 111; i < 512; ++i) EXPECT_EQ(s[i], h.original[i]) << i;
  EXPECT_EQ(h.memoRow(3), "HELLO       ");
}

TEST(MemoEditor, SavingUnchangedTurnsNulsIntoSpaces) {
  MemoHarness h({"AB", "", "C"});
  ASSERT_EQ(h.original[53], 0);
  h.console.type("m\x1b\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.writes, h.writesBefore + 1);
  const uint8_t* s = h.floppy.sector(134).data();
  for (int i = 51; i <= 110; ++i) {
    uint8_t want = h.original[i] == 0 ? ' ' : h.original[i];
    EXPECT_EQ(s[i], want) << i;
  }
}

TEST(MemoEditor, EscAfterEditingDiscardsAndShowsTheStoredMemo) {
  MemoHarness h({"STORED"});
  h.console.type("m\rCHANGED\r\x1b\x1b");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.writes, h.writesBefore);
  EXPECT_EQ(h.memoRow(1), "STORED      ");
}

TEST(MemoEditor, MarkerStopsAtTheFirstAndLastLine) {
  MemoHarness h({});
  struct Step {
    uint8_t scan;
    int line;
  };
  const Step steps[] = {{0x48, 1}, {0x50, 2}, {0x50, 3}, {0x50, 4}, {0x50, 5}, {0x50, 5}, {0x4B, 5}};
  h.console.type("m");
  for (const Step& s : steps) {
    h.console.extended(s.scan);
    h.console.snapshot();
  }
  h.console.type("\x1b\x1b");
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(h.console.snapshots().size(), std::size(steps));
  for (size_t k = 0; k < std::size(steps); ++k) {
    const CellScreen& screen = h.console.snapshots()[k];
    for (int line = 1; line <= 5; ++line) {
      EXPECT_EQ(screen.at(16 + line, 10).ch, line == steps[k].line ? 0x10 : ' ')
          << "step " << k << " line " << line;
    }
  }
}

TEST(MemoEditor, DriveTwoUsesColumn25ForTheMarkerAnd26ForText) {
  MemoHarness h({"DRIVE TWO"}, true);
  h.console.type("m");
  h.console.snapshot();
  h.console.type("\rNEW\r\x1b\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.console.snapshots()[0].at(17, 25).ch, 0x10);
  EXPECT_EQ(h.memoRow(1, 26), "NEW         ");
  EXPECT_EQ(std::memcmp(h.floppy.sector(134).data() + 51, "NEW         ", 12), 0);
}

TEST(MemoEditor, DoesNothingWithoutASoundDisk) {
  AppHarness h;
  CellScreen before;
  h.console.extended(0x48);
  EXPECT_FALSE(h.runScript());
  before = h.console.screen();
  h.console.type("m");
  EXPECT_FALSE(h.runScript());
  for (int r = 0; r < 23; ++r) EXPECT_EQ(h.row(r), before.rowText(r)) << r;
  EXPECT_EQ(h.row(23), messageRow("No disk: choose this drive's source with D first!"));
  EXPECT_EQ(h.floppy.writes, 0);
}

TEST(MemoEditor, AnUnreadableMemoIsShownBlankAndNotWrittenBack) {
  MemoHarness h({"SECRET"});
  h.floppy.failNext(diskstatus::kBadCrc, 5);
  h.console.type("m");
  h.console.extended(0x4D);  // Ignore at "Bad Sektor !!!"
  h.console.type("\r\x1b\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.writes, h.writesBefore);
  EXPECT_EQ(std::vector<uint8_t>(h.floppy.sector(134).begin(), h.floppy.sector(134).end()),
            h.original);
}

}  // namespace
}  // namespace tonarc::testing
