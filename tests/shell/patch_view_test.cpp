#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "terminal/cp437.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"

namespace tonarc::testing {
namespace {

std::string cellsText(const CellScreen& screen, int row, int col, int width) {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(screen.at(row, c).ch);
  return utf8FromCp437(bytes);
}

// Where two screens look different: another character, another colour of a
// character, or another background of a blank.
std::string visibleDiff(const CellScreen& got, const CellScreen& want) {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& g = got.at(r, c);
      const Cell& w = want.at(r, c);
      bool same =
          g.ch == w.ch && (g.ch == ' ' ? (g.attr & 0x70) == (w.attr & 0x70) : g.attr == w.attr);
      if (!same && out.size() < 400) {
        out += "(" + std::to_string(r) + "," + std::to_string(c) + ") ";
      }
    }
  }
  return out;
}

// Patch record p: its name and the tone numbers its bytes 17-234 name;
// every other byte of that range names no tone.
void patch(DiskBuilder& disk, int p, std::string_view name, std::initializer_list<uint8_t> tones) {
  uint8_t* record = disk.bytes().data() + 126 * 512 + 256 * p;
  std::memset(record, 0, 256);
  std::memcpy(record, name.data(), std::min<size_t>(name.size(), 12));
  std::memset(record + 17, 0x7F, 218);
  int at = 17;
  for (uint8_t t : tones) {
    record[at] = t;
    at += 100;  // spread over the range, the last byte included
    if (at > 234) at = 234;
  }
}

// Tones 1 and 2 are main tones of 3 and 2 units, tone 3 a subtone of tone 1,
// tone 4 free.
DiskBuilder patchDisk() {
  DiskBuilder disk;
  disk.tone(0, "MAIN A", 0, 0, 3).tone(1, "MAIN B", 0, 3, 2).tone(2, "SUB A", 0, 0, 3, 0);
  disk.memo({"THE MEMO"});
  patch(disk, 0, "ONE ONE TWO", {0, 0, 1});
  patch(disk, 1, "FREE & SUB", {3, 2});
  patch(disk, 2, "ALL THREE", {2, 1, 0});
  patch(disk, 3,
        std::string_view("CTRL\x01\x1f\x80\xff"
                         "END",
                         11),
        {1});
  patch(disk, 15, "LAST PATCH", {31});
  return disk;
}

struct PatchHarness : AppHarness {
  PatchHarness() {
    floppy.disk = patchDisk().bytes();
    console.type("d\r");
    EXPECT_FALSE(runScript());
    readsBefore = floppy.reads;
  }
  std::string sizeLine() const { return text(15, 23, 16); }
  int readsBefore = 0;
};

TEST(PatchView, EnteringShowsThePatchesTheirSizeAndTheInstrument) {
  PatchHarness h;
  h.console.type("s");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.app.screen().viewMode(), ViewMode::PatchView);
  EXPECT_EQ(h.cell(2, 2), (Cell{0xB3, 0x07}));
  EXPECT_EQ(h.cell(5, 2), (Cell{0xDD, 0x06}));
  EXPECT_EQ(h.text(0, 43, 5), "Patch");
  EXPECT_EQ(h.text(0, 63, 5), "Patch");
  EXPECT_EQ(h.text(0, 49, 2), " 1");
  EXPECT_EQ(h.text(1, 41, 17), "ONE ONE TWO      ");
  EXPECT_EQ(h.text(2, 41, 17), "FREE & SUB       ");
  EXPECT_EQ(h.text(4, 41, 17), "CTRL    END      ");
  EXPECT_EQ(h.text(16, 41, 17), "LAST PATCH       ");
  EXPECT_EQ(h.cell(1, 41).attr, 0x1B);
  EXPECT_EQ(h.cell(1, 40).attr, 0x1B);
  EXPECT_EQ(h.cell(1, 53).attr, 0x1B);
  EXPECT_EQ(h.cell(2, 41).attr, 0x09);
  // DRIVE 2 has no disk: its list is empty.
  for (int r = 1; r <= 16; ++r) EXPECT_EQ(h.text(r, 61, 17), std::string(17, ' ')) << r;
  // The lower part of the patch view in place of the memo box.
  EXPECT_EQ(h.text(15, 0, 40), "└─┘      │ Patch Size =122880 b / 2.0s │");
  EXPECT_EQ(h.text(17, 0, 20), "│|||||│ Roland W30  ");
  // Patch 1 plays tone 1 on the lowest key of layer 1 and tone 2 on a key
  // of layer 2, none of them on the picture's keyboard.
  EXPECT_EQ(h.text(18, 39, 26), "T1: A1              T2: B2");
  EXPECT_EQ(h.text(22, 0, 3), "└──");
  // Only the patch area was read, one run of 8 sectors.
  EXPECT_EQ(h.floppy.reads, h.readsBefore + 1);
  EXPECT_EQ(h.floppy.log.back().at.cylinder, 7);
  EXPECT_EQ(h.floppy.log.back().count, 8);
  EXPECT_EQ(h.floppy.writes, 0);
}

TEST(PatchView, SampleSizeOfEachPatch) {
  struct Case {
    int patch;  // 0-based
    const char* line;
  };
  const Case cases[] = {
      {0, "122880 b / 2.0s"},  // tones 1, 1 and 2: 3 + 2 units
      {1, "     0 b / 0.0s"},  // a free slot and a subtone
      {2, "122880 b / 2.0s"},  // the subtone adds nothing to its main tone
      {3, " 49152 b / 0.8s"}, {15, "     0 b / 0.0s"},
  };
  for (const Case& c : cases) {
    PatchHarness h;
    h.console.type("s");
    for (int k = 0; k < c.patch; ++k) h.console.extended(scan::kDown);
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.app.drives().drive1().selectedPatch, c.patch);
    EXPECT_EQ(h.text(15, 23, 15), c.line) << "patch " << c.patch + 1;
    EXPECT_EQ(h.cell(15, 23).attr, 0x0F);
    EXPECT_EQ(h.text(0, 49, 2), (c.patch < 9 ? " " : "") + std::to_string(c.patch + 1));
    EXPECT_EQ(h.cell(1 + c.patch, 41).attr, 0x1B);
  }
}

TEST(PatchView, TheSelectionStopsAtTheFirstAndLastPatch) {
  PatchHarness h;
  h.console.type("s");
  h.console.extended(scan::kUp);
  h.console.snapshot();
  for (int k = 0; k < 16; ++k) h.console.extended(scan::kDown);
  h.console.snapshot();
  h.console.extended(scan::kLeft);
  h.console.extended(scan::kRight);
  h.console.type("s\r");
  EXPECT_FALSE(h.runScript());
  const auto& shots = h.console.snapshots();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].at(1, 41).attr, 0x1B);
  EXPECT_EQ(shots[1].at(16, 41).attr, 0x1B);
  EXPECT_EQ(shots[1].at(15, 41).attr, 0x09);
  EXPECT_EQ(h.app.drives().drive1().selectedPatch, 15);
  EXPECT_EQ(h.app.screen().viewMode(), ViewMode::PatchView);  // S and Enter do nothing here
  EXPECT_EQ(h.text(0, 49, 2), "16");
}

TEST(PatchView, TBackKeepsTheToneSelectionAndTheToneArea) {
  PatchHarness h;
  Panel& d1 = h.app.drives().drive1();
  h.console.extended(scan::kDown);
  h.console.extended(scan::kDown);
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(d1.selectedTone, 2);
  CellScreen toneView = h.console.screen();
  auto area = d1.volume->toneAreaBuffer;
  auto directory = d1.volume->directoryBuffer;

  h.console.type("s");
  h.console.extended(scan::kDown);
  h.console.type("t");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.app.screen().viewMode(), ViewMode::ToneView);
  EXPECT_EQ(d1.selectedTone, 2);
  EXPECT_EQ(d1.selectedPatch, 1);
  EXPECT_EQ(d1.volume->toneAreaBuffer, area);
  EXPECT_EQ(d1.volume->directoryBuffer, directory);
  EXPECT_EQ(h.floppy.writes, 0);
  // The tone view is back as it was: lamps, headers, names, bar, details, memo.
  EXPECT_EQ(visibleDiff(h.console.screen(), toneView), "");
  EXPECT_EQ(h.text(0, 43, 8), "Tone   3");

  // A tone command afterwards writes tone parameters, never patch records.
  h.app.drives().active().volume->writeToneAreas();
  EXPECT_EQ(std::memcmp(h.floppy.sector(135).data(), area.data(), 512), 0);
}

TEST(PatchView, ALeavesTheViewAfterTheAboutPageAsTDoes) {
  PatchHarness viaT;
  viaT.console.type("st");
  EXPECT_FALSE(viaT.runScript());

  PatchHarness viaA;
  viaA.console.type("s");
  viaA.console.type("a");
  viaA.console.snapshot();
  viaA.console.type(" ");
  EXPECT_FALSE(viaA.runScript());
  ASSERT_EQ(viaA.console.snapshots().size(), 1u);
  EXPECT_EQ(cellsText(viaA.console.snapshots()[0], 3, 20, 12), "░▒▓ Tonarchi");
  EXPECT_EQ(viaA.app.screen().viewMode(), ViewMode::ToneView);
  EXPECT_EQ(screenDiff(viaA.console.screen(), viaT.console.screen()), "");

  // The command loop runs tone commands again: the cursor keys move tones.
  viaA.console.extended(scan::kDown);
  EXPECT_FALSE(viaA.runScript());
  EXPECT_EQ(viaA.app.drives().drive1().selectedTone, 1);
  EXPECT_EQ(viaA.cell(3, 41).attr, 0x1B);
}

TEST(PatchView, TabToADriveWithoutADisk) {
  PatchHarness h;
  h.app.drives().drive2().selectedPatch = 4;
  h.console.type("s\t");
  h.console.extended(scan::kDown);  // nothing on a drive without a disk
  h.console.snapshot();
  h.console.key(keys::kTab);  // back on DRIVE 1 the bar and the size follow
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(h.console.snapshots().size(), 1u);
  const CellScreen& onTwo = h.console.snapshots()[0];
  EXPECT_EQ(h.app.drives().drive2().selectedPatch, 4);
  EXPECT_EQ(onTwo.at(5, 61).attr, 0x1B);
  EXPECT_EQ(onTwo.at(5, 60).attr, 0x1B);
  EXPECT_EQ(onTwo.at(1, 41).attr, 0x09);
  EXPECT_EQ(cellsText(onTwo, 5, 61, 17), std::string(17, ' '));
  EXPECT_EQ(cellsText(onTwo, 15, 23, 15), "     0 b / 0.0s");
  EXPECT_EQ(cellsText(onTwo, 0, 69, 2), "  ");

  EXPECT_EQ(&h.app.drives().active(), &h.app.drives().drive1());
  EXPECT_EQ(h.cell(1, 41).attr, 0x1B);
  EXPECT_EQ(h.cell(5, 61).attr, 0x09);
  EXPECT_EQ(h.text(15, 23, 15), "122880 b / 2.0s");
}

TEST(PatchView, BothDrivesShowTheirOwnPatches) {
  AppHarness h;
  DiskBuilder other;
  other.tone(5, "BIG", 1, 0, 10);
  patch(other, 0, "DRIVE TWO P1", {5});
  patch(other, 7, "DRIVE TWO P8", {});
  h.floppy.disk = other.bytes();
  h.console.key(keys::kTab);
  h.console.type("d\r");
  h.console.extended(scan::kDown);  // tone 2 on DRIVE 2
  h.console.key(keys::kTab);
  EXPECT_FALSE(h.runScript());
  // DRIVE 1 from an image with the patch disk.
  patchDisk().writeTo(h.home.path() / "D_IMAGES" / "P.sdk");
  h.console.type("d");
  h.console.extended(scan::kRight);
  h.console.type("\r\r");
  // The view's own loop ends when the script does, so one script serves it.
  h.console.type("s");
  h.console.snapshot();
  h.console.key(keys::kTab);
  h.console.snapshot();
  h.console.type("t");
  EXPECT_FALSE(h.runScript());
  const auto& shots = h.console.snapshots();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(cellsText(shots[0], 1, 41, 12), "ONE ONE TWO ");
  EXPECT_EQ(cellsText(shots[0], 1, 61, 12), "DRIVE TWO P1");
  EXPECT_EQ(cellsText(shots[0], 8, 61, 12), "DRIVE TWO P8");
  EXPECT_EQ(cellsText(shots[0], 0, 49, 2), " 1");
  EXPECT_EQ(cellsText(shots[0], 0, 69, 2), " 1");  // its patch number, not its tone number
  EXPECT_EQ(cellsText(shots[1], 15, 23, 15), "245760 b / 4.0s");
  EXPECT_EQ(shots[1].at(1, 61).attr, 0x1B);
  EXPECT_EQ(h.app.screen().viewMode(), ViewMode::ToneView);
  EXPECT_EQ(h.text(0, 69, 2), " 2");
  EXPECT_EQ(h.text(2, 61, 8), "        ");
  EXPECT_EQ(h.text(7, 61, 8), "BIG     ");
  EXPECT_EQ(h.cell(3, 61).attr, 0x1B);
}

// Esc leaves the view as T does, to the tone view and its help line; the
// view's own status line names its keys. Quitting takes a second Esc, in
// the tone view.
TEST(PatchView, EscLeavesTheViewAsTDoes) {
  PatchHarness viaT;
  viaT.console.type("st");
  EXPECT_FALSE(viaT.runScript());

  PatchHarness viaEsc;
  viaEsc.console.type("s");
  viaEsc.console.snapshot();
  viaEsc.console.key(keys::kEsc);
  EXPECT_FALSE(viaEsc.runScript());
  const std::string keysLine =
      " Patches: [↑↓] [Space] C4 [P] to PC [Ins] build [Tab] drive [A]bout [T] tones   ";
  EXPECT_EQ(viaEsc.console.snapshots().at(0).rowText(23), keysLine);
  EXPECT_EQ(viaEsc.app.screen().viewMode(), ViewMode::ToneView);
  EXPECT_FALSE(viaEsc.app.quitRequested());
  EXPECT_EQ(screenDiff(viaEsc.console.screen(), viaT.console.screen()), "");
  EXPECT_EQ(viaEsc.row(23), messageRow(utf8FromCp437(messageText(1))));

  viaEsc.console.type("s\x1b\x1b");
  viaEsc.console.extended(scan::kRight);
  viaEsc.console.type("\r");
  EXPECT_TRUE(viaEsc.runScript());
  EXPECT_TRUE(viaEsc.app.quitRequested());
}

TEST(PatchView, AnUnreadablePatchAreaShowsBlank) {
  PatchHarness h;
  h.console.type("s");
  h.console.type("t");
  EXPECT_FALSE(h.runScript());
  // The patches are read anew on every visit.
  h.floppy.failNext(diskstatus::kBadCrc, 5);
  h.console.type("s");
  h.console.extended(scan::kRight);  // Ignore
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.text(1, 41, 17), std::string(17, ' '));
  // A zero record names tone 1 in every byte.
  EXPECT_EQ(h.text(15, 23, 15), " 73728 b / 1.2s");
}

TEST(PatchView, NothingWithoutASoundDisk) {
  AppHarness h;
  h.console.extended(scan::kUp);
  EXPECT_FALSE(h.runScript());
  CellScreen before = h.console.screen();
  h.console.type("s");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.app.screen().viewMode(), ViewMode::ToneView);
  for (int r = 0; r < 23; ++r) EXPECT_EQ(h.row(r), before.rowText(r)) << r;
  EXPECT_EQ(h.row(23), messageRow("No disk: choose this drive's source with D first!"));
  EXPECT_EQ(h.floppy.reads, 0);
}

}  // namespace
}  // namespace tonarc::testing
