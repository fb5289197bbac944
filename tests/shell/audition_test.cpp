#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/app_harness.h"
#include "support/sounding_disk.h"

namespace tonarc::testing {
namespace {

constexpr uint8_t kUp = 0x48, kDown = 0x50;
constexpr int kLoopRow = 7, kEndRow = 6, kValueCol = 25;
constexpr int kMarkRow = 22;

// Slot 1 SINE: a sine of 100 samples, 0 ... 12050 looped from `loop`, in
// `mode`; slot 2 is free.
std::vector<uint8_t> sineDisk(uint32_t loop = 6013, uint8_t mode = 0) {
  DiskBuilder disk;
  MadeTone sine;
  sine.name = "SINE";
  sine.end = 12050;
  sine.loop = loop;
  sine.loopMode = mode;
  sine.samples = periodicSine(12288, 100);
  addMadeTone(disk, sine);
  // Patch 1 sounds SINE at every key; patch 2 sounds nothing.
  uint8_t* patch = disk.sector(126).data();
  std::memcpy(patch, "SINEPATCH   ", 12);
  patch[15] = 0;  // key mode Normal
  std::memset(patch + 17, 0, 109);
  std::memset(patch + 17 + 109, 0xFF, 109);
  return disk.bytes();
}

struct AuditionHarness : AppHarness {
  explicit AuditionHarness(std::vector<uint8_t> disk = sineDisk()) {
    floppy.disk = std::move(disk);
    console.type("d\r");
    EXPECT_FALSE(runScript());
  }
  // '^' and 'v' are Up and Down, '@' takes a snapshot.
  void keys(std::string_view script) {
    for (char k : script) {
      if (k == '^') {
        console.extended(kUp);
      } else if (k == 'v') {
        console.extended(kDown);
      } else if (k == '@') {
        console.snapshot();
      } else {
        console.key(static_cast<uint8_t>(k));
      }
    }
    EXPECT_FALSE(runScript());
  }
  std::string field(int r) const { return text(r, kValueCol, 8); }
  // The column of a mark on the picture's lower frame, -1 where none is.
  int markColumn(char mark, int from = 0, int to = kScreenCols) const {
    for (int c = from; c < to; ++c) {
      if (cell(kMarkRow, c).ch == static_cast<uint8_t>(mark)) return c;
    }
    return -1;
  }
};

TEST(Audition, SpacePlaysTheSelectedToneAndTheNextKeyStopsIt) {
  AuditionHarness h;
  h.keys(" ");
  EXPECT_EQ(h.audition.plays, 1);
  EXPECT_TRUE(h.audition.sounding);
  ASSERT_FALSE(h.audition.heard.empty());
  EXPECT_NE(*std::max_element(h.audition.heard.begin(), h.audition.heard.end()), 0);

  // Down stops it and still moves the selection; Space on a free slot plays nothing.
  h.keys("v ");
  EXPECT_EQ(h.audition.silenced, 1);
  EXPECT_EQ(h.audition.plays, 1);
  EXPECT_EQ(h.app.drives().active().selectedTone, 1);

  // Space while it plays only stops it.
  h.keys("^  ");
  EXPECT_EQ(h.audition.plays, 2);
  EXPECT_EQ(h.audition.silenced, 2);
  EXPECT_FALSE(h.audition.sounding);
}

TEST(Audition, APlayerThatCannotOpenSaysSoOnTheStatusLineAndTheScreenGoesOn) {
  AuditionHarness h;
  h.audition.refusal = "cannot open the sound device \"default\": no such device";
  h.keys(" ");
  EXPECT_EQ(h.text(23, 1, 54), "cannot open the sound device \"default\": no such device");
  EXPECT_EQ(h.cell(23, 1).attr, attributeOf(Colour::Error));
  h.keys("v");
  EXPECT_EQ(h.app.drives().active().selectedTone, 1);
}

TEST(Audition, TheEditorDrawsTheWaveWithItsMarksAndTheSeamOnW) {
  AuditionHarness h;
  const size_t readsBefore = h.floppy.reads;
  h.keys("\r@w@\x1b");
  // Nothing is read or drawn before W asks for it.
  const CellScreen& before = h.console.snapshots().at(0);
  EXPECT_EQ(before.at(19, 10).glyph, 0u);
  EXPECT_GT(h.floppy.reads, readsBefore);

  const CellScreen& shown = h.console.snapshots().at(1);
  int dotted = 0;
  for (int r = 18; r <= 21; ++r) {
    for (int c = 2; c < 58; ++c) {
      const char32_t g = shown.at(r, c).glyph;
      EXPECT_TRUE(g >= 0x2800 && g <= 0x28FF) << r << "," << c;
      if (g != 0x2800) ++dotted;
    }
  }
  EXPECT_GT(dotted, 56);  // a sine fills every column
  // Its frame whole, the keys on it within the screen.
  EXPECT_EQ(shown.at(17, 0).ch, 0xC9);
  EXPECT_EQ(shown.at(17, 79).ch, 0xBB);
  for (int r = 18; r <= 21; ++r) EXPECT_EQ(shown.at(r, 0).ch, 0xBA) << r;
  EXPECT_EQ(shown.at(22, 0).ch, 0xC8);
  auto mark = [&](char m, int from, int to) {
    for (int c = from; c < to; ++c)
      if (shown.at(kMarkRow, c).ch == static_cast<uint8_t>(m)) return c;
    return -1;
  };
  const int s = mark('S', 2, 58), l = mark('L', 2, 58), e = mark('E', 2, 58);
  EXPECT_EQ(s, 2);
  EXPECT_NEAR(l, 2 + 56 / 2, 1);  // the loop halfway
  EXPECT_EQ(e, 57);
  // The seam's joint, pointed at from either side.
  const int right = mark('>', 60, 78), left = mark('<', 60, 78);
  EXPECT_GE(right, 60);
  EXPECT_EQ(left, right + 1);
  EXPECT_NE(shown.at(19, 65).glyph, 0u);

  // Esc with nothing changed: the screen as it was before the editor.
  EXPECT_EQ(h.app.ui().video.windowDepth(), 0);
  EXPECT_EQ(h.cell(19, 10).glyph, 0u);
}

TEST(Audition, KeysMoveTheLoopAndTheEndAndThePictureFollows) {
  struct Case {
    const char* keys;
    const char* loop;
    const char* end;
  };
  const Case cases[] = {
      {"]", "  6014", " 12050"}, {"[", "  6012", " 12050"}, {"}", "  6029", " 12050"},
      {"{", "  5997", " 12050"}, {")", "  6269", " 12050"}, {"(", "  5757", " 12050"},
      {".", "  6013", " 12051"}, {",", "  6013", " 12049"}, {">", "  6013", " 12066"},
      {"<", "  6013", " 12034"}, {"'", "  6013", " 12306"}, {";", "  6013", " 11794"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    AuditionHarness h;
    h.keys(std::string("\r") + c.keys);
    EXPECT_EQ(h.field(kLoopRow).substr(0, 6), c.loop);
    EXPECT_EQ(h.field(kEndRow).substr(0, 6), c.end);
    h.keys("\x1b\x1b");  // and not saved
  }
  // The loop's mark moves 1536 samples on, some 7 cells of 215 samples.
  AuditionHarness h;
  h.keys("\rw@))))))@\x1b\x1b");
  auto loopColumn = [&](const CellScreen& s) {
    for (int c = 2; c < 58; ++c)
      if (s.at(kMarkRow, c).ch == 'L') return c;
    return -1;
  };
  const int loopAt = loopColumn(h.console.snapshots().at(0));
  EXPECT_NEAR(loopColumn(h.console.snapshots().at(1)), loopAt + 7, 1);
}

TEST(Audition, ZSnapsTheLoopToACrossingOfTheEndsSlopeAndLFindsTheSeamlessLoop) {
  // The end lies half a period in, where the sine falls through zero: the
  // falling crossings, and the seamless loop points, are 50 past each 100.
  for (const char* key : {"z", "L"}) {
    SCOPED_TRACE(key);
    AuditionHarness h(sineDisk(6080));
    h.keys(std::string("\r") + key);
    EXPECT_EQ(h.field(kLoopRow).substr(0, 6), "  6050");
    // Discarded: the disk keeps its loop point.
    const std::vector<uint8_t> before = h.floppy.disk;
    h.keys("\x1b\x1b");
    EXPECT_EQ(h.floppy.disk, before);
  }
  // Kept when saved.
  AuditionHarness h(sineDisk(6013));
  h.keys("\rL\x1b\r");
  h.keys("\r");
  EXPECT_EQ(h.field(kLoopRow).substr(0, 6), "  6050");
  h.keys("\x1b");
}

TEST(Audition, SpaceInTheEditorPlaysTheValuesBeingEdited) {
  AuditionHarness h(sineDisk(0, 2));  // a one shot: as long as its range
  // Played; ';' stops it and moves the end 256 earlier, twice more; played
  // again; played a third time and only stopped by the next Space.
  h.keys("\r ;;; @  \x1b\x1b");
  EXPECT_EQ(h.audition.plays, 3);
  EXPECT_EQ(h.audition.silenced, 3);  // ';', Space, and Esc leaving
  ASSERT_EQ(h.audition.lengths.size(), 3u);
  ASSERT_TRUE(h.audition.lengths[0] && h.audition.lengths[1]);
  EXPECT_NEAR(static_cast<double>(*h.audition.lengths[0] - *h.audition.lengths[1]), 768, 2);
  EXPECT_FALSE(h.audition.sounding);
  EXPECT_EQ(h.app.ui().video.windowDepth(), 0);
}

TEST(Audition, SpaceInThePatchViewPlaysTheSelectedPatch) {
  AuditionHarness h;
  h.keys("s ");
  EXPECT_EQ(h.audition.plays, 1);
  ASSERT_FALSE(h.audition.heard.empty());
  // At C4, the sine's original key: a period of 100 samples.
  const auto& heard = h.audition.heard;
  int rising = 0;
  for (size_t i = 1; i < heard.size(); ++i) rising += heard[i - 1] < 0 && heard[i] >= 0;
  EXPECT_NEAR(rising, static_cast<int>(heard.size() / 100), 2);
  // Down stops it; patch 2 sounds nothing; Space then T back to the tones.
  h.keys("v t");
  EXPECT_EQ(h.audition.plays, 1);
  EXPECT_EQ(h.audition.silenced, 1);
  EXPECT_FALSE(h.audition.sounding);
}

}  // namespace
}  // namespace tonarc::testing
