// The G command on the headless console: the SongListWindow with the disk's
// songs and free space, MID>>W30 from SEQUENCE with its figures and the
// length question, and W30>>MID with the highlight bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "terminal/cp437.h"
#include "song/midi_to_song.h"
#include "song/song_area.h"
#include "song/song_support.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/file_faults.h"
#include "support/memory_blocks.h"
#include "support/scripted_prompts.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// These are scan codes, so they go through `console.extended`. Plain keys such as Enter (0x0D) and
// Esc (0x1B) go through `console.key` or `console.type`.
constexpr uint8_t kUp = 0x48, kDown = 0x50, kRight = 0x4D;

// Cells hold CP437 bytes, so `width` counts cells and not bytes of the result. "╣ Song Info ╠" is
// 13 cells wide but longer than 13 bytes in UTF-8, which is why the conversion comes after the row
// is cut.
std::string textOf(const CellScreen& screen, int r, int col, int width) {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(screen.at(r, c).ch);
  return utf8FromCp437(bytes);
}

// Both ends count: `from` 39 and `to` 78 check 40 cells.
bool attrsAre(const CellScreen& screen, int r, int from, int to, uint8_t attr) {
  for (int c = from; c <= to; ++c) {
    if (screen.at(r, c).attr != attr) return false;
  }
  return true;
}

// Rows 0-22 as before: every window the command opened is closed.
std::string windowsClosed(const CellScreen& now, const CellScreen& before) {
  // Row 23 is left out because a command that ends with a message leaves it there. Tests that use
  // this check compare that row separately or not at all.
  for (int r = 0; r <= 22; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      if (!(now.at(r, c) == before.at(r, c))) {
        return "(" + std::to_string(r) + "," + std::to_string(c) + ") differs";
      }
    }
  }
  // The empty string means no difference. Callers compare with "" so that a failing test prints
  // the first cell that differs.
  return "";
}

// `resize` also cuts, so a text longer than `width` loses its end without notice. Expected texts
// must fit the width they are given.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The floppy holds a W-30 disk whose song volume is blank, and drive 1 reads it.
struct SongHarness : AppHarness {
  // The disk is complete before the keys run: the header first, then the blank song area, then
  // `more`, which can therefore put entries into an area already blanked. The script "d" and Enter
  // then makes drive 1 read it, so a test starts with the disk type known and takes its own read
  // and write counts after that.
  explicit SongHarness(DiskType type = DiskType::SoundAndSong,
                       const std::function<void(DiskBuilder&)>& more = {}) {
    DiskBuilder disk;
    if (type == DiskType::SongOnly) disk.header("W-30    ", "W-30  Song Data Disk           ");
    if (type == DiskType::SystemDisk) disk.header("W-30    ", "W-30 System Disk               ");
    blankSongArea(disk);
    if (more) more(disk);
    floppy.disk = disk.bytes();
    console.type("d\r");
    EXPECT_FALSE(runScript());
    EXPECT_EQ(app.drives().drive1().volume->diskType(), type);
  }
  void addMidi(const std::string& name, const std::vector<uint8_t>& bytes) {
    home.write("SEQUENCE/" + name, bytes);
  }
  // `at` throws when the script took fewer snapshots than the test expects, so a missing picture
  // fails the test instead of reading past the end.
  const CellScreen& shot(size_t i) const { return console.snapshots().at(i); }
  std::vector<uint8_t> exported(const std::string& name) const {
    return ScratchDir::read(home.path() / "SEQUENCE" / name);
  }
};

// Opening the list and leaving it must not touch the disk, so the write counter is compared along
// with the whole screen. The free space depends on the disk type: 90 sectors on a Sound & Song
// disk, 180 on a song disk.
TEST(SongCommand, TheSongListWindowShowsTheFreeSpaceAndClosesWithEsc) {
  struct Case {
    DiskType type;
    const char* free;
  } cases[] = {{DiskType::SoundAndSong, "  90"}, {DiskType::SongOnly, " 180"}};
  for (const Case& c : cases) {
    SongHarness h(c.type);
    const CellScreen before = h.console.screen();
    const int writes = h.floppy.writes;
    h.console.type("g");
    h.console.snapshot();
    h.console.key(0x1B);
    EXPECT_FALSE(h.runScript());
    const CellScreen& s = h.shot(0);
    EXPECT_EQ(s.at(2, 39).ch, 0xC9);
    EXPECT_EQ(s.at(2, 78).ch, 0xBB);
    EXPECT_EQ(s.at(18, 39).ch, 0xC8);
    EXPECT_EQ(s.at(18, 78).ch, 0xBC);
    EXPECT_TRUE(attrsAre(s, 2, 39, 78, 0x1F));
    EXPECT_EQ(textOf(s, 2, 41, 13), "╣ Song Info ╠");
    // The 19 cells are 13 for the label with its left mark, 4 for the right-aligned number and 2
    // for the blank and the right mark.
    EXPECT_EQ(textOf(s, 2, 58, 19), std::string("╣ Free space:") + c.free + " ╠");
    // No song rows; the choice dialog covers rows 9-11 up to column 47.
    for (int r = 3; r <= 17; ++r) {
      // The window's inside ends at column 77. Beside the dialog that leaves columns 48-77, 30
      // cells; on the other rows it is 40-77, 38 cells.
      const int from = r >= 9 && r <= 11 ? 48 : 40;
      EXPECT_EQ(textOf(s, r, from, 78 - from), std::string(78 - from, ' ')) << r;
      EXPECT_TRUE(attrsAre(s, r, from, 77, 0x1F)) << r;
    }
    EXPECT_NE(textOf(s, 10, 26, 30).find("MID>>W30  W30>>MID"), std::string::npos);
    EXPECT_EQ(screenDiff(h.console.screen(), before), "");
    EXPECT_EQ(h.floppy.writes, writes);
  }
}

// Two ways to have no songs: no source at all, and a disk of a type without a song area. In both
// cases the read counter shows that G decides from what is already known and does not go to the
// floppy.
TEST(SongCommand, GDoesNothingWithoutASongDisk) {
  {
    AppHarness h;  // no source
    const CellScreen before = h.console.screen();
    h.console.type("g");
    EXPECT_FALSE(h.runScript());
    for (int r = 2; r <= 18; ++r) {
      EXPECT_EQ(textOf(h.console.screen(), r, 39, 40), textOf(before, r, 39, 40)) << r;
    }
    EXPECT_EQ(h.floppy.reads, 0);
  }
  {
    SongHarness h(DiskType::SystemDisk);
    const CellScreen before = h.console.screen();
    const int reads = h.floppy.reads;
    h.console.type("g");
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(screenDiff(h.console.screen(), before), "");
    EXPECT_EQ(h.floppy.reads, reads);
  }
}

// The script stores two songs in one run of G, because a stored song leads back to the choice and
// not to the panels. Free space falls by whole clusters of two sectors: 90 - 4 = 86 after
// DEMO.MID, then SECOND.MID's 5 sectors take 3 clusters, so 86 - 6 = 80.
TEST(SongCommand, MidToW30StoresTheSongAndListsItWithTheLowerFreeSpace) {
  SongHarness h;
  h.addMidi("DEMO.MID", smallSong());
  h.addMidi("SECOND.MID", longSong(100));
  h.console.type("g\r");  // MID>>W30
  h.console.snapshot();   // the chooser
  h.console.key(0x0D);
  h.console.snapshot();  // back at the choice, the list read again
  h.console.type("\r");
  h.console.extended(kDown);
  h.console.key(0x0D);  // SECOND.MID
  h.console.snapshot();
  h.console.key(0x1B);
  EXPECT_FALSE(h.runScript());

  EXPECT_EQ(h.shot(0).at(5, 1).ch, 0xC9);
  const CellScreen& one = h.shot(1);
  EXPECT_EQ(textOf(one, 3, 41, 28), padded("DEMO.MID", 28));
  EXPECT_EQ(textOf(one, 3, 71, 4), "   4");
  EXPECT_TRUE(attrsAre(one, 3, 41, 68, 0x1B));
  EXPECT_TRUE(attrsAre(one, 3, 71, 74, 0x1B));
  EXPECT_EQ(textOf(one, 2, 71, 4), "  86");
  EXPECT_EQ(textOf(one, 4, 41, 28), std::string(28, ' '));
  // The ConversionInfoWindow is closed again.
  EXPECT_EQ(one.at(5, 48).ch, ' ');

  const CellScreen& two = h.shot(2);
  EXPECT_EQ(textOf(two, 4, 41, 28), padded("SECOND.MID", 28));
  EXPECT_EQ(textOf(two, 4, 71, 4), "   5");  // 2 + 1 + 2 sectors, 3 clusters
  EXPECT_EQ(textOf(two, 2, 71, 4), "  80");

  // The first song starts at sector 18 and fills four sectors, so the second starts at 18 + 4 =
  // 22. A song's name begins at byte 8 of its first sector. The second song's number, 62, must
  // agree in its directory name in sector 7 and in byte 0 of its own first sector.
  EXPECT_EQ(bytesText(h.floppy.sector(18).subspan(8, 8)), "DEMO.MID");
  EXPECT_EQ(bytesText(h.floppy.sector(22).subspan(8, 10)), "SECOND.MID");
  EXPECT_EQ(bytesText(h.floppy.sector(7).subspan(96, 11)), "SONG62  DAT");
  EXPECT_EQ(h.floppy.sector(22)[0], 62);
}

// The same file goes through both answers to the length question. The song already there takes 40
// clusters, 80 of the 90 sectors, so 10 are free while the estimate is 15.
TEST(SongCommand, ATooLongSongShowsItsFiguresAndIsCutOrCancelled) {
  // One song of 40 clusters leaves 5, 10 sectors.
  auto fill = [](DiskBuilder& disk) { putSongEntry(disk.sector(7), 0, 4, 40 * 1024); };
  for (bool cut : {false, true}) {
    SongHarness h(DiskType::SoundAndSong, fill);
    h.addMidi("LONG.MID", longSong(1000));
    const CellScreen before = h.console.screen();
    const int writes = h.floppy.writes;
    h.console.type("g\r\r");
    h.console.snapshot();  // the length question
    // The question opens on Cut, so Enter alone cuts and Right moves to Cancel first.
    if (!cut) h.console.extended(kRight);
    h.console.key(0x0D);
    // Only a cut song leads back to the choice, where Esc is needed to leave. Cancel ends the
    // command by itself, so no further key is typed for it, and the check below finds the windows
    // closed.
    if (cut) {
      h.console.snapshot();
      h.console.key(0x1B);
    }
    EXPECT_FALSE(h.runScript());

    const CellScreen& s = h.shot(0);
    EXPECT_EQ(s.at(5, 48).ch, 0xC9);
    EXPECT_EQ(s.at(10, 76).ch, 0xBC);
    EXPECT_TRUE(attrsAre(s, 6, 48, 76, 0x70));
    EXPECT_EQ(textOf(s, 5, 50, 13), "╣ Song Info ╠");
    EXPECT_EQ(textOf(s, 6, 49, 27), padded(" Filename:LONG.MID", 27));
    EXPECT_EQ(textOf(s, 7, 49, 27), " Free space on disk:    10 ");
    EXPECT_EQ(textOf(s, 8, 49, 27), " Estimated lenght:      15 ");
    EXPECT_EQ(textOf(s, 9, 49, 27), " Tracks: 1   Events:  1000 ");
    EXPECT_EQ(textOf(s, 23, 1, 70),
              "MIDI file is too long! Sound&Song max 7000 steps, Song max 15000 steps");

    if (!cut) {
      EXPECT_EQ(h.floppy.writes, writes);
      EXPECT_EQ(windowsClosed(h.console.screen(), before), "");
      continue;
    }
    const CellScreen& after = h.shot(1);
    EXPECT_EQ(textOf(after, 4, 41, 28), padded("LONG.MID", 28));
    EXPECT_EQ(textOf(after, 4, 71, 4), "  10");
    EXPECT_EQ(textOf(after, 2, 71, 4), "   0");
    // Only the first 45 cells of the message are compared, which is why the expected text stops
    // inside a word.
    EXPECT_EQ(textOf(after, 23, 1, 45), "Song cut to fit the disk: 10 of 15 sectors wr");
    // Sectors 98-107 and nothing past them.
    EXPECT_EQ(h.floppy.sector(98)[8], 'L');
    EXPECT_EQ(h.floppy.sector(107)[1], 0);  // track 0's ninth sector
    // Ten sectors of song data, plus four writes that do not depend on the song's length: the test
    // of the uncut song below counts 7 + 4.
    EXPECT_EQ(h.floppy.writes, writes + 10 + 4);
  }
}

// The length question rests on an estimate, so the answer Cut may turn out to cut nothing. The
// status line must then show the key help as before, with no message about a cut.
TEST(SongCommand, ACutThatLeavesNothingOutSaysNoCut) {
  // 10 sectors free. Every note-off has its own status byte: counted, never
  // written, so the estimate (2 + 1 + 8) is too long for a song of 7 sectors.
  auto fill = [](DiskBuilder& disk) { putSongEntry(disk.sector(7), 0, 4, 40 * 1024); };
  SongHarness h(DiskType::SoundAndSong, fill);
  TrackBytes t;
  // Each pass adds two events, 600 in all. The status byte changes between note-on and note-off
  // every time, so no event can lean on the status of the one before it.
  for (int i = 0; i < 300; ++i) t.raw(0, {0x90, 60, 100}).raw(24, {0x80, 60, 64});
  t.end();
  h.addMidi("WHOLE.MID", midiFile(1, 96, {conductor(), t}));
  const std::string keyHelp = h.row(23);
  const int writes = h.floppy.writes;
  h.console.type("g\r\r");
  h.console.snapshot();  // the length question
  h.console.key(0x0D);   // Cut
  h.console.snapshot();
  h.console.key(0x1B);
  EXPECT_FALSE(h.runScript());

  EXPECT_EQ(textOf(h.shot(0), 8, 49, 27), " Estimated lenght:      11 ");
  const CellScreen& after = h.shot(1);
  EXPECT_EQ(textOf(after, 4, 41, 28), padded("WHOLE.MID", 28));
  EXPECT_EQ(textOf(after, 4, 71, 4), "   7");
  // Seven sectors occupy four whole clusters, eight sectors, so 10 - 8 = 2 remain free although
  // only seven are listed for the song.
  EXPECT_EQ(textOf(after, 2, 71, 4), "   2");
  EXPECT_EQ(after.rowText(23), keyHelp);
  EXPECT_EQ(h.floppy.writes, writes + 7 + 4);
}

// The conductor track does not count against the 16: of the 19 note tracks, 19 - 16 = 3 are left
// out. The second case adds a cut, and then both losses must be told in a single message.
TEST(SongCommand, WhatDidNotGoIntoTheSongIsSaid) {
  std::vector<TrackBytes> tracks{conductor()};
  for (int i = 0; i < 19; ++i) {
    TrackBytes t;
    // The channel wraps after 16 tracks, so tracks 17 to 19 use channels 0 to 2 again. The limit
    // is therefore tested on tracks, not on channels.
    t.raw(0, {static_cast<uint8_t>(0x90 | (i % 16)), 60, 100}).end(10);
    tracks.push_back(t);
  }
  struct Case {
    int clustersTaken;  // by a song already there
    const char* message;
  } cases[] = {
      {0, "A song holds 16 tracks: the last 3 tracks of the file were left out!"},
      {40, "Song cut to fit the disk: 10 of 19 sectors written; the last 3 tracks left out!"},
  };
  for (const Case& c : cases) {
    SongHarness h(DiskType::SoundAndSong, [&](DiskBuilder& disk) {
      if (c.clustersTaken > 0) putSongEntry(disk.sector(7), 0, 4, c.clustersTaken * 1024u);
    });
    h.addMidi("MANY.MID", midiFile(1, 96, tracks));
    h.console.type("g\r\r");
    // Only the fuller disk raises the length question. Without this condition the extra Enter
    // would start another MID>>W30 in the first case.
    if (c.clustersTaken > 0) h.console.key(0x0D);  // Cut
    h.console.snapshot();
    h.console.key(0x1B);
    EXPECT_FALSE(h.runScript());
    // The longer message is 79 characters, so with the leading blank it fills the 80 cells
    // exactly. One more character would no longer fit this row.
    EXPECT_EQ(textOf(h.shot(0), 23, 0, 80), padded(std::string(" ") + c.message, 80));
    // A song already on the disk holds row 3, so the new one is listed on row 4.
    EXPECT_EQ(textOf(h.shot(0), c.clustersTaken > 0 ? 4 : 3, 41, 8), "MANY.MID");
  }
}

TEST(SongCommand, ASysExLeftOutIsSaid) {
  // One SysEx message whose data hold a note-on: left out of the song.
  const std::vector<uint8_t> file = {
      0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60,
      0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x12, 0x00, 0xF0, 0x0B, 0x41, 0x10, 0x42,
      0x12, 0x90, 0x00, 0x3C, 0x7F, 0x60, 0x00, 0xF7, 0x00, 0xFF, 0x2F, 0x00};
  SongHarness h;
  h.addMidi("SYSEX.MID", file);
  h.console.type("g\r\r");
  h.console.snapshot();
  h.console.key(0x1B);
  EXPECT_FALSE(h.runScript());
  // The song is stored all the same, and the command returns to the choice with this message on
  // the status line. The snapshot is taken before Esc, while the message is still there.
  EXPECT_EQ(textOf(h.shot(0), 23, 0, 80),
            padded(" 1 SysEx message with a status byte inside was left out!", 80));
}

// The script types no Esc after choosing the file: the refusal itself must close every window and
// leave the reason on row 23. The unchanged write counter shows that the file is turned down
// before anything reaches the disk.
TEST(SongCommand, ARefusedFileEndsTheCommandWithItsReason) {
  SongHarness h;
  fs::create_symlink(fs::path(TONARC_TEST_DATA) / "midi" / "test-corrupt-file-missing-byte.mid",
                     h.home.path() / "SEQUENCE" / "BROKEN.MID");
  const CellScreen before = h.console.screen();
  const int writes = h.floppy.writes;
  h.console.type("g\r\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.row(23), padded(" MIDI file ends inside track 1", 80));
  EXPECT_EQ(h.floppy.writes, writes);
  EXPECT_EQ(windowsClosed(h.console.screen(), before), "");
}

// Esc here ends the whole command and does not go back to the choice between MID>>W30 and
// W30>>MID, so a single Esc restores the screen.
TEST(SongCommand, EscInTheChooserEndsTheCommand) {
  SongHarness h;
  h.addMidi("DEMO.MID", smallSong());
  const CellScreen before = h.console.screen();
  h.console.type("g\r\x1b");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(screenDiff(h.console.screen(), before), "");
}

// Fourteen songs of one cluster each take only 28 of the 90 sectors, so the refusal comes from the
// number of songs and not from lack of space. It must come right after MID>>W30 is chosen, before
// a file can be picked.
TEST(SongCommand, FourteenSongsRefuseAnotherBeforeTheChooser) {
  auto fill = [](DiskBuilder& disk) {
    for (int i = 0; i < 14; ++i) putSongEntry(disk.sector(7), i, 4 + i, 1024);
  };
  SongHarness h(DiskType::SoundAndSong, fill);
  h.addMidi("DEMO.MID", smallSong());
  const int writes = h.floppy.writes;
  const CellScreen before = h.console.screen();
  h.console.type("g\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.row(23), padded(" The disk holds 14 songs: there is no room for another!", 80));
  EXPECT_EQ(h.floppy.writes, writes);
  EXPECT_EQ(windowsClosed(h.console.screen(), before), "");
}

TEST(SongCommand, AnUnreadableDirectoryClosesTheWindow) {
  SongHarness h;
  // The fault starts only after the harness has read the disk. The type is therefore known and G
  // gets as far as opening its window and reading the directory again.
  h.floppy.failAlways(diskstatus::kTimeout);
  h.console.type("g");
  h.console.extended(kRight);  // Cancel at "Retry|Cancel"
  h.console.key(0x0D);
  EXPECT_FALSE(h.runScript());
  EXPECT_NE(h.console.screen().at(2, 39).ch, 0xC9);
  // No key is left over, so the question took both Right and Enter.
  EXPECT_EQ(h.console.pendingKeys(), 0u);
}

TEST(SongCommand, W30ToMidWritesTheHighlightedSong) {
  SongHarness h;
  // The drive has already read the blank disk; G must read the song list afresh to show these
  // three.
  h.floppy.disk = diskWithThreeSongs();
  h.console.type("g");
  h.console.extended(kRight);
  h.console.key(0x0D);  // W30>>MID
  h.console.snapshot();
  h.console.extended(kUp);  // nothing above the first
  h.console.snapshot();
  h.console.extended(kDown);
  h.console.extended(kDown);
  h.console.extended(kDown);  // nothing below the last
  h.console.type("x");        // ignored
  h.console.snapshot();
  h.console.key(0x0D);  // DEMO.MID
  h.console.extended(kUp);
  h.console.key(0x0D);  // MY SONG.MID
  h.console.snapshot();
  h.console.key(0x0D);  // again: asked about, and replaced
  h.console.snapshot();
  h.console.extended(scan::kLeft);  // Replace
  h.console.key(0x0D);
  h.console.key(0x1B);  // back to the panels at once
  EXPECT_FALSE(h.runScript());

  // The bar colours the window's inside, columns 40-77, while the frame cells at 39 and 78 keep
  // their own attribute.
  auto bar = [&](size_t shot, int row) {
    const CellScreen& s = h.shot(shot);
    return attrsAre(s, row, 40, 77, 0x30) && s.at(row, 39).attr == 0x1F &&
           s.at(row, 78).attr == 0x1F;
  };
  EXPECT_TRUE(bar(0, 3));
  EXPECT_TRUE(attrsAre(h.shot(0), 4, 41, 68, 0x1B));
  EXPECT_TRUE(bar(1, 3));
  EXPECT_TRUE(bar(2, 5));
  EXPECT_TRUE(attrsAre(h.shot(2), 3, 40, 77, 0x1B));
  EXPECT_TRUE(attrsAre(h.shot(2), 4, 40, 77, 0x1B));
  // Each file written is said; the one there already is asked about.
  EXPECT_EQ(h.shot(3).rowText(23), messageRow("Wrote SEQUENCE/MY_SONG_.mid"));
  EXPECT_EQ(h.shot(4).rowText(23),
            messageRow("SEQUENCE/MY_SONG_.mid exists: Replace, New name or Cancel?"));
  EXPECT_EQ(h.row(23), messageRow("Wrote SEQUENCE/MY_SONG_.mid"));
  // One Esc closed the window: the panels are back, the program runs on.
  EXPECT_NE(h.console.screen().at(2, 39).ch, 0xC9);
  EXPECT_FALSE(h.app.quitRequested());
  EXPECT_EQ(textOf(h.shot(0), 18, 41, 27), "╣ Esc: back to the panels ╠");

  // Into SEQUENCE, where MID>>W30 finds them; nothing in the start directory.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(h.home.path())) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
  for (const auto& entry : fs::directory_iterator(h.home.path() / "SEQUENCE")) {
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order, so the names are sorted first. The exact list also
  // shows that Replace reused the name and left no second copy.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"DEMO_MID.mid", "MY_SONG_.mid"}));
  auto demo = h.exported("DEMO_MID.mid");
  // The tempo's three bytes start at offset 26: 14 for the file header, 8 for the track header, 1
  // for the delta time and 3 for the event's prefix. 300,000 is 0x0493E0 and 500,000 is 0x07A120.
  auto mySong = h.exported("MY_SONG_.mid");
  // 60,000,000 / 200 and / 120.
  EXPECT_EQ(std::vector<uint8_t>(demo.begin() + 26, demo.begin() + 29),
            (std::vector<uint8_t>{0x04, 0x93, 0xE0}));
  EXPECT_EQ(std::vector<uint8_t>(mySong.begin() + 26, mySong.begin() + 29),
            (std::vector<uint8_t>{0x07, 0xA1, 0x20}));
  // The second track holds the song's note, once.
  const std::vector<uint8_t> note = {0x00, 0x91, 61, 100, 0x30, 0x81, 61, 0x40};
  EXPECT_EQ(
      std::search(mySong.begin() + 42, mySong.end(), note.begin(), note.end()) - mySong.begin(),
      50);
  // The second track starts at 42 and its data at 42 + 8 = 50. With the 8 bytes of the note and 4
  // for the end of the track the file is 62 bytes long, which leaves no room for a second note.
  EXPECT_EQ(mySong.size(), 42u + 8u + note.size() + 4u);
}

// With nothing to highlight, W30>>MID returns to the choice instead of ending the command, and row
// 3 keeps the window's plain colour, without a bar.
TEST(SongCommand, W30ToMidWithoutSongsGoesBackToTheChoice) {
  SongHarness h;
  h.console.type("g");
  h.console.extended(kRight);
  h.console.key(0x0D);
  h.console.snapshot();
  h.console.key(0x1B);
  EXPECT_FALSE(h.runScript());
  EXPECT_NE(textOf(h.shot(0), 10, 26, 30).find("MID>>W30  W30>>MID"), std::string::npos);
  EXPECT_TRUE(attrsAre(h.shot(0), 3, 40, 77, 0x1F));
}

// G over an image file whose k-th file call fails (as an I/O error makes it),
// for every call of a MID>>W30 and the Esc after it: the list never shows a
// song the image does not hold, and a failure names the song at once, and
// nothing said later without the name takes its place.
struct FaultyImageG {
  HeadlessConsole console;
  FakeDiskette floppy;
  ScratchDir home;
  FakeAudition audition;
  FaultyOps ops;
  // `app` is built from the members above it, so it must stay declared after them: members are
  // constructed in this order and destroyed in reverse.
  App app;
  std::filesystem::path image;

  explicit FaultyImageG(FaultyOps::Mode mode, int k = 0)
      : ops(mode, k, EIO), app(console, floppy, home.path(), "/dev/fd0", ops, &audition) {
    DiskBuilder disk;
    blankSongArea(disk);
    for (const char* folder : {"D_IMAGES", "SEQUENCE"}) {
      std::filesystem::create_directories(home.path() / folder);
    }
    image = home.write("D_IMAGES/SONGS.IMG", disk.bytes());
    home.write("SEQUENCE/DEMO.MID", smallSong());
    app.openAtStart(image);
    app.startUp();
  }
  void runUntilDry() { runScript(app); }
  // The songs the image file lists now.
  int songsOnImage() const {
    ScriptedPrompts prompts;
    MemoryVolume volume(ScratchDir::read(image), prompts);
    EXPECT_TRUE(volume->identify().done());
    auto state = loadSongArea(*volume, volume->diskType());
    return state ? state->songCount : -1;
  }
};

// Two counting runs find the range of calls to fail. `before` covers the start and G up to the
// open chooser, where no song has been picked that a message could name; `total` covers the whole
// script. If they were 12 and 30, calls 13 to 30 would fail in turn, each on a fresh image.
TEST(SongCommand, AFailingFileCallNamesTheSongAndListsNothingNotStored) {
  auto script = [](FaultyImageG& g, bool convert) {
    g.console.type("g");
    g.console.type("\r");  // MID>>W30
    if (!convert) return;
    g.console.type("\r");  // DEMO.MID
    g.console.snapshot();
    g.console.key(keys::kEsc);
    g.console.snapshot();
  };
  int before = 0;
  int total = 0;
  {
    FaultyImageG g(FaultyOps::Mode::Count);
    script(g, false);
    g.runUntilDry();
    before = g.ops.calls;
  }
  {
    FaultyImageG g(FaultyOps::Mode::Count);
    script(g, true);
    g.runUntilDry();
    total = g.ops.calls;
    ASSERT_EQ(g.songsOnImage(), 1);
  }
  ASSERT_GT(total, before);
  for (int k = before + 1; k <= total; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    FaultyImageG g(FaultyOps::Mode::FailAt, k);
    script(g, true);
    g.runUntilDry();
    ASSERT_GE(g.console.snapshots().size(), 1u);
    // The first snapshot shows the state before the script's Esc. After a failure G has already
    // closed, so that Esc goes to the panels and the second picture no longer shows the command's
    // result.
    const CellScreen& after = g.console.snapshots().front();
    const bool listed = textOf(after, 3, 41, 8) == "DEMO.MID";
    const bool stored = g.songsOnImage() == 1;
    // Together with the check in the other branch this ties the list to the image both ways: a
    // listed song is stored, and one that is not listed is not.
    if (listed) {
      EXPECT_TRUE(stored);
    }
    const std::string status = after.rowText(23);
    if (!listed) {
      // G has closed: what the command came to names the song.
      EXPECT_EQ(status.rfind(" DEMO.MID: ", 0), 0u) << status;
      EXPECT_EQ(after.at(23, 1).attr, 0x8C);
      EXPECT_FALSE(stored);
    } else {
      // Esc leaves G with nothing left to fail without the song's name.
      ASSERT_EQ(g.console.snapshots().size(), 2u);
      const std::string last = g.console.snapshots().back().rowText(23);
      EXPECT_EQ(last.find("Error"), std::string::npos) << last;
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
