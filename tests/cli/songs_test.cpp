#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "song/song_support.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> blankSongDisk(const std::function<void(DiskBuilder&)>& more = {}) {
  DiskBuilder disk;
  blankSongArea(disk);
  if (more) more(disk);
  return disk.bytes();
}

// The full-screen program with the floppy in drive 1 and MIDI files in SEQUENCE.
struct GHarness : AppHarness {
  explicit GHarness(std::vector<uint8_t> disk) {
    floppy.disk = std::move(disk);
    console.type("d\r");
    EXPECT_FALSE(runScript());
  }
};

TEST(CliSongs, ListsTheSongsAndTheFreeSpace) {
  ScratchDir dir;
  fs::path image = dir.write("songs.img", diskWithThreeSongs());
  Cli cli;
  CliResult r = cli.run({"songs", image.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "song  title        sectors  estimated\n"
            "   1  FIRST.MID          4          4\n"
            "   2  MY SONG.MID        4          4\n"
            "   3  DEMO.MID           4          4\n"
            "free song space: 78 sectors\n");
  r = cli.run({"songs", image.string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = r.json();
  EXPECT_EQ(j["path"], image.string());
  EXPECT_EQ(j["free_sectors"], 78);
  ASSERT_EQ(j["songs"].size(), 3u);
  EXPECT_EQ(j["songs"][1]["number"], 2);
  EXPECT_EQ(j["songs"][1]["title"], "MY SONG.MID");
  EXPECT_EQ(j["songs"][1]["sectors"], 4);
  EXPECT_EQ(j["songs"][1]["estimated_sectors"], 4);

  dir.write("empty.img", blankSongDisk());
  r = cli.run({"songs", (dir / "empty.img").string()});
  EXPECT_EQ(r.out, "no songs\nfree song space: 90 sectors\n");
}

// Every note-off with its own status byte: the estimate counts it as an
// event, though it is never a record of its own, so the song list's length
// (2 + 1 + 8) is longer than the 7 sectors the song takes.
std::vector<uint8_t> overestimatedSong() {
  TrackBytes t;
  for (int i = 0; i < 300; ++i) t.raw(0, {0x90, 60, 100}).raw(24, {0x80, 60, 64});
  t.end();
  return midiFile(1, 96, {conductor(), t});
}

TEST(CliSongs, SaysTheSectorsASongTakesBesideItsEstimate) {
  ScratchDir dir;
  fs::path midi = dir.write("OVER.MID", overestimatedSong());
  Cli cli;
  cli.memoryImage("a.img", blankSongDisk());
  ASSERT_EQ(cli.run({"song-in", "a.img", midi.string()}).status, 0);
  // The list keeps the estimate as stored; the song takes 4 clusters.
  SongAreaState stored;
  stored.songCount = 1;
  decodeSongList(std::span(cli.memoryBytes("a.img")).subspan<14 * 512, 2048>(), stored);
  EXPECT_EQ(stored.songs[0].lengthSectors, 11u);

  CliResult r = cli.run({"songs", "a.img"});
  EXPECT_EQ(r.out,
            "song  title     sectors  estimated\n"
            "   1  OVER.MID        8         11\n"
            "free song space: 82 sectors\n");
  r = cli.run({"songs", "a.img", "--json"});
  EXPECT_EQ(r.json()["songs"][0]["sectors"], 8);
  EXPECT_EQ(r.json()["songs"][0]["estimated_sectors"], 11);
  EXPECT_EQ(r.json()["free_sectors"], 82);

  // Where only the estimate is too long, --cut stores the song whole,
  // with the length it was given.
  cli.memoryImage("b.img", blankSongDisk([](DiskBuilder& d) {
    putSongEntry(d.sector(7), 0, 4, 40 * 1024);
  }));
  r = cli.run({"song-in", "b.img", midi.string(), "--cut"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = cli.run({"songs", "b.img", "--json"});
  EXPECT_EQ(r.json()["songs"][1]["sectors"], 8);
  EXPECT_EQ(r.json()["songs"][1]["estimated_sectors"], 7);
}

TEST(CliSongOut, WritesTheFileW30ToMidWrites) {
  // W30>>MID on the second song: MY_SONG_.mid in SEQUENCE.
  GHarness h(diskWithThreeSongs());
  h.console.type("g");
  h.console.extended(scan::kRight);
  h.console.type("\r");
  h.console.extended(scan::kDown);
  h.console.type("\r\x1b");
  EXPECT_FALSE(h.runScript());
  const std::vector<uint8_t> want = ScratchDir::read(h.home.path() / "SEQUENCE" / "MY_SONG_.mid");
  ASSERT_FALSE(want.empty());

  for (const char* song : {"2", "MY SONG.MID", "MY SONG.MID   "}) {
    ScratchDir dir;
    fs::path image = dir.write("songs.img", diskWithThreeSongs());
    Cli cli;
    CliResult r = cli.run({"song-out", image.string(), song, (dir / "out.mid").string()});
    EXPECT_EQ(r.status, 0) << song << r.err;
    EXPECT_EQ(ScratchDir::read(dir / "out.mid"), want) << song;
    EXPECT_EQ(ScratchDir::read(image), diskWithThreeSongs()) << song;
  }
  // '-' is standard output, not a file of that name.
  ScratchDir dir;
  fs::path image = dir.write("songs.img", diskWithThreeSongs());
  CliResult r = Cli().run({"song-out", image.string(), "2", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.end()), want);
  EXPECT_FALSE(fs::exists("-"));
}

TEST(CliSongOut, RefusalsWriteNoFile) {
  // Two songs titled alike: convert the same file twice.
  std::vector<uint8_t> twice = [] {
    SongFloppy f;
    for (int i = 0; i < 2; ++i) {
      auto state = loadSongArea(f.io, DiskType::SoundAndSong);
      ScriptedConversion p;
      convertMidiToSong(smallSong(), songTitleFromFileName("SAME.MID"), *state, f.io, p);
    }
    return f.floppy.disk;
  }();
  struct Case {
    const char* what;
    std::vector<uint8_t> disk;
    const char* song;
    bool existing = false;
    int failRead = 0;
    std::string message;
  };
  DiskBuilder system;
  system.header("W-30    ", "W-30 System Disk               ");
  const Case cases[] = {
      {"a title not unique", twice, "SAME.MID", false, 0,
       "more than one song is titled \"SAME.MID\" (songs 1, 2): give its number"},
      {"no such title", twice, "OTHER", false, 0, "no song is titled \"OTHER\""},
      {"no such number", twice, "3", false, 0, "no song 3: the disk holds songs 1-2"},
      {"a disk without songs", system.bytes(), "1", false, 0, "holds no songs (W-30 System disk)"},
      // The 7th read is sector 19: the song area, its FAT too, is read first.
      {"a song sector unreadable", twice, "1", false, 7, "sector 19: Input/output error"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Cli cli;
    MemoryBlocks& blocks = cli.memoryImage("a.img", c.disk);
    if (c.failRead) blocks.failRead(c.failRead);
    CliResult r = cli.run({"song-out", "a.img", c.song, (dir / "out.mid").string()});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, "tonarc: a.img: " + c.message + "\n") << c.what;
    EXPECT_TRUE(fs::is_empty(dir.path())) << c.what;
  }

  // An existing file stays without --force, and is replaced with it.
  ScratchDir dir;
  fs::path out = dir.write("out.mid", {1, 2, 3});
  Cli cli;
  cli.memoryImage("a.img", twice);
  CliResult r = cli.run({"song-out", "a.img", "1", out.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + out.string() + ": already exists (--force replaces it)\n");
  EXPECT_EQ(ScratchDir::read(out), (std::vector<uint8_t>{1, 2, 3}));
  r = cli.run({"song-out", "a.img", "1", out.string(), "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> written = ScratchDir::read(out);
  ASSERT_GE(written.size(), 4u);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "MThd");
  EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "out.mid");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(CliSongIn, StoresTheSongMidToW30Stores) {
  struct Case {
    const char* what;
    std::vector<uint8_t> midi;
    int usedClusters;  // clusters an earlier song takes
    bool cut;
  };
  const Case cases[] = {
      {"a small song", smallSong(), 0, false},
      {"a song cut to fit", longSong(1000), 40, true},
  };
  for (const Case& c : cases) {
    auto fill = [&](DiskBuilder& disk) {
      if (c.usedClusters) putSongEntry(disk.sector(7), 0, 4, c.usedClusters * 1024);
    };
    GHarness h(blankSongDisk(fill));
    h.home.write("SEQUENCE/DEMO.MID", c.midi);
    h.console.type("g\r\r");
    if (c.cut) h.console.type("\r");  // Cut
    h.console.type("\x1b");
    EXPECT_FALSE(h.runScript()) << c.what;
    ASSERT_NE(h.floppy.disk, blankSongDisk(fill)) << c.what;

    ScratchDir dir;
    fs::path image = dir.write("a.img", blankSongDisk(fill));
    fs::path midi = dir.write("DEMO.MID", c.midi);
    Cli cli;
    std::vector<std::string> args = {"song-in", image.string(), midi.string()};
    if (c.cut) args.push_back("--cut");
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(ScratchDir::read(image), h.floppy.disk) << c.what;
    if (c.cut) {
      EXPECT_EQ(r.err, "tonarc: " + image.string() +
                           ": song cut to fit the disk: 10 of 15 sectors written\n");
    }
  }
}

// A SysEx message whose data hold a status byte (a note-on) is left out of
// the song, and said.
TEST(CliSongIn, SaysTheSysExItLeftOut) {
  const std::vector<uint8_t> file = {
      0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60,
      0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x12, 0x00, 0xF0, 0x0B, 0x41, 0x10, 0x42,
      0x12, 0x90, 0x00, 0x3C, 0x7F, 0x60, 0x00, 0xF7, 0x00, 0xFF, 0x2F, 0x00};
  Cli cli;
  cli.memoryImage("a.img", blankSongDisk());
  ScratchDir dir;
  fs::path midi = dir.write("x.mid", file);
  CliResult r = cli.run({"song-in", "a.img", midi.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tonarc: " + midi.string() +
                       ": 1 SysEx message with a status byte inside was left out\n");
}

TEST(CliSongIn, TheTitleOption) {
  Cli cli;
  cli.memoryImage("a.img", blankSongDisk());
  ScratchDir dir;
  fs::path midi = dir.write("x.mid", smallSong());
  CliResult r = cli.run({"song-in", "a.img", midi.string(), "--title", "MY TITLE"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = cli.run({"songs", "a.img", "--json"});
  EXPECT_EQ(r.json()["songs"][0]["title"], "MY TITLE");
  r = cli.run({"song-in", "a.img", midi.string(), "--title", std::string(29, 'T')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + midi.string() + ": the title is longer than 28 characters\n");
}

TEST(CliSongIn, RefusalsWriteNothing) {
  ScratchDir dir;
  fs::path small = dir.write("small.mid", smallSong());
  fs::path longFile = dir.write("long.mid", longSong(1000));
  fs::path bad = dir.write("bad.mid", {'M', 'T', 'r', 'k', 0, 0});
  fs::path over = dir.write("over.mid", overestimatedSong());
  std::vector<uint8_t> full = [] {
    SongFloppy f;
    for (int i = 0; i < 14; ++i) {
      auto state = loadSongArea(f.io, DiskType::SoundAndSong);
      ScriptedConversion p;
      convertMidiToSong(smallSong(), songTitleFromFileName("S.MID"), *state, f.io, p);
    }
    return f.floppy.disk;
  }();
  std::vector<uint8_t> fortyUsed =
      blankSongDisk([](DiskBuilder& d) { putSongEntry(d.sector(7), 0, 4, 40 * 1024); });
  struct Case {
    const char* what;
    std::vector<uint8_t> disk;
    fs::path file;
    int failRead = 0;
    int failWrite = 0;
    std::string subject;
    std::string message;
  };
  const Case cases[] = {
      {"too long without --cut", fortyUsed, longFile, 0, 0, "a.img",
       "the song takes 15 sectors, the disk has 10 free (--cut stores what fits)"},
      {"estimated too long", fortyUsed, over, 0, 0, "a.img",
       "the song is estimated at 11 sectors, more than the 10 free, though it takes 7 (--cut "
       "stores all of it)\n"},
      {"fourteen songs", full, small, 0, 0, "a.img", "the disk holds 14 songs: no room for another"},
      {"not a MIDI file", blankSongDisk(), bad, 0, 0, bad.string(), ""},
      {"a missing file", blankSongDisk(), dir / "none.mid", 0, 0, (dir / "none.mid").string(),
       "No such file or directory"},
      {"the FAT unreadable", blankSongDisk(), small, 3, 0, "a.img", "sector 1: Input/output error"},
      {"a song sector unwritable", blankSongDisk(), small, 0, 2, "a.img",
       "sector 19: Input/output error: the song is not recorded"},
  };
  for (const Case& c : cases) {
    Cli cli;
    MemoryBlocks& blocks = cli.memoryImage("a.img", c.disk);
    if (c.failRead) blocks.failRead(c.failRead);
    if (c.failWrite) blocks.failWrite(c.failWrite);
    CliResult r = cli.run({"song-in", "a.img", c.file.string()});
    EXPECT_EQ(r.status, 1) << c.what;
    const std::string prefix = "tonarc: " + c.subject + ": " + c.message;
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << c.what;
    if (c.failWrite == 0) {
      EXPECT_EQ(cli.memoryBytes("a.img"), c.disk) << c.what;
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
