// The screen on terminals of 24 and 25 rows and of more than 80 columns:
// every view keeps to rows 0-23, so that 24 rows lose only the title row,
// and the status line takes the terminal's width.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "song/song_support.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"

namespace tonarc::testing {
namespace {

// The floppy holds a Sound & Song disk with tones, a memo and an empty
// song area, and drive 1 reads it; then the keys, and a look at the screen.
struct View {
  const char* name;
  std::vector<int> keys;  // 0x100 + scan code: an extended key
};

CellScreen runView(const View& view, int rows) {
  AppHarness h(rows, kScreenCols);
  DiskBuilder disk;
  disk.tone(0, "PIANO", 0, 0, 2).tone(1, "BASS", 0, 2, 1).memo({"MEMO"});
  blankSongArea(disk);
  h.floppy.disk = disk.bytes();
  h.console.type("d\r");
  for (int key : view.keys) {
    if (key >= 0x100) {
      h.console.extended(static_cast<uint8_t>(key - 0x100));
    } else {
      h.console.key(static_cast<uint8_t>(key));
    }
  }
  h.console.snapshot();
  EXPECT_FALSE(h.runScript());
  return h.console.snapshots().empty() ? CellScreen{} : h.console.snapshots().back();
}

std::string rowsOf(const CellScreen& screen) {
  std::string text;
  for (int r = 0; r < kScreenRows; ++r) text += screen.rowText(r) + "\n";
  return text;
}

TEST(ScreenSize, EveryViewKeepsToTheRowsOfA24RowTerminal) {
  const std::string titleRow = [] {
    AppHarness h(kScreenRows, kScreenCols);
    return h.row(kTitleRow);
  }();
  ASSERT_NE(titleRow.find("V3.5"), std::string::npos) << titleRow;
  const View views[] = {
      {"main screen", {}},
      {"patch view", {'s'}},
      {"memo editor", {'m'}},
      {"tone editor", {'\r'}},
      {"quit dialog", {0x1B}},
      {"source dialog", {'d'}},
      {"file chooser", {'d', 0x100 + scan::kRight, '\r'}},
      {"song view", {'g'}},
      {"song chooser", {'g', '\r'}},
      {"about page", {'a'}},
      {"insert waves", {0x100 + scan::kIns}},
      {"format warning", {'f'}},
      {"image transfer", {'i'}},
      {"copy", {'c'}},
      {"delete", {0x100 + scan::kDel}},
  };
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    const CellScreen small = runView(view, kMinScreenRows);
    const CellScreen tall = runView(view, kScreenRows);
    // The same layout on both, and below it on 25 rows nothing but the title.
    for (int r = 0; r < kMinScreenRows; ++r) {
      EXPECT_EQ(small.rowText(r), tall.rowText(r)) << "row " << r << "\n" << rowsOf(small);
    }
    EXPECT_EQ(tall.rowText(kTitleRow), titleRow) << rowsOf(tall);
  }
}

// A message longer than 80 columns is shortened only where the terminal
// ends, and a shorter one after it leaves nothing of it behind.
TEST(ScreenSize, TheStatusLineTakesTheTerminalsWidth) {
  const std::string name = std::string(100, 'N') + ".IMG";
  struct Case {
    int cols;
    bool whole;
  };
  for (Case c : {Case{80, false}, Case{120, false}, Case{200, true}}) {
    SCOPED_TRACE(c.cols);
    AppHarness h(kScreenRows, c.cols, false);
    h.app.openAtStart(h.home.path() / name);
    h.app.startUp();
    const std::string line = h.console.screen().statusText();
    ASSERT_EQ(line.size(), static_cast<size_t>(c.cols));
    const size_t end = line.find_last_not_of(' ');
    if (c.whole) {
      EXPECT_EQ(line.rfind(" " + name + ": ", 0), 0u) << line;
      EXPECT_LT(end, static_cast<size_t>(c.cols - 1)) << line;
      EXPECT_EQ(line.find('~'), std::string::npos) << line;
    } else {
      // Cut with the mark in the line's last cell, as much of it as fits before.
      const size_t room = static_cast<size_t>(c.cols) - 2;
      EXPECT_EQ(line.rfind(" " + name.substr(0, std::min(room, name.size())), 0), 0u) << line;
      EXPECT_EQ(line.back(), '~') << line;
    }
    // Tab: a command, whose start puts the key hint in place of the message.
    h.console.key(keys::kTab);
    EXPECT_FALSE(h.runScript());
    const std::string after = h.console.screen().statusText();
    EXPECT_EQ(after.rfind(" [F]ormat", 0), 0u) << after;
    EXPECT_EQ(after.find('N'), std::string::npos) << after;
  }
}

}  // namespace
}  // namespace tonarc::testing
