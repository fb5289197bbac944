// The song volume: the directory walk, the free space, the FAT chain and the
// song list, read from and written to a floppy byte by byte.

#include "song/song_area.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "song/song_support.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

using Answer = SectorPrompts::Answer;

SongTitle title(std::string_view text) {
  SongTitle t;
  t.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), t.size()), t.begin());
  return t;
}

struct SongAt {
  int cluster;
  uint32_t size;
  uint8_t firstByte = 'S';
};

struct DirectoryCase {
  const char* what;
  DiskType type;
  std::vector<SongAt> songs;
  int count, firstFree, freeClusters, headerSector, number;
  std::string digits;
};

TEST(SongArea, TheDirectoryWalkGivesCountFreeSpaceAndTheNextName) {
  std::vector<SongAt> fourteen;
  for (int i = 0; i < 14; ++i) fourteen.push_back({4 + i, 1024});
  const DirectoryCase cases[] = {
      {"empty, Sound & Song disk", DiskType::SoundAndSong, {}, 0, 4, 45, 18, 0, "63"},
      {"empty, Song disk", DiskType::SongOnly, {}, 0, 4, 90, 18, 0, "63"},
      {"one song of 3072 bytes", DiskType::SoundAndSong, {{4, 3072}}, 1, 7, 42, 24, 62, "62"},
      {"a last size of 2500 bytes rounds up",
       DiskType::SoundAndSong,
       {{4, 2048}, {6, 2500}},
       2,
       9,
       40,
       28,
       61,
       "61"},
      {"a deleted entry ends the list; the song listed after it is kept",
       DiskType::SoundAndSong,
       {{4, 2048}, {6, 1024, 0xE5}, {7, 1024}},
       1,
       8,
       41,
       26,
       62,
       "62"},
      {"a first cluster of 0 ends the list; the song listed after it is kept",
       DiskType::SongOnly,
       {{4, 2048}, {0, 1024}, {7, 1024}},
       1,
       8,
       86,
       26,
       62,
       "62"},
      {"fourteen songs", DiskType::SongOnly, fourteen, 14, 18, 76, 46, 49, "49"},
      {"a song reaching past the song space leaves none",
       DiskType::SoundAndSong,
       {{40, 20480}},
       1,
       60,
       0,
       130,
       62,
       "62"},
  };
  for (const DirectoryCase& c : cases) {
    SongFloppy f(c.type);
    for (size_t i = 0; i < c.songs.size(); ++i) {
      putSongEntry(f.sector(7), static_cast<int>(i), c.songs[i].cluster, c.songs[i].size,
                   c.songs[i].firstByte);
    }
    auto state = loadSongArea(f.io, c.type);
    ASSERT_TRUE(state) << c.what;
    EXPECT_EQ(state->songCount, c.count) << c.what;
    EXPECT_EQ(state->firstFreeCluster, c.firstFree) << c.what;
    EXPECT_EQ(state->freeClusters, c.freeClusters) << c.what;
    EXPECT_EQ(state->headerSector, c.headerSector) << c.what;
    EXPECT_EQ(state->nextSector, c.headerSector + 2) << c.what;
    EXPECT_EQ(state->songNumber, c.number) << c.what;
    EXPECT_EQ(std::string(state->nameDigits.data(), 2), c.digits) << c.what;
    EXPECT_EQ(state->full(), c.count == 14) << c.what;
    // The directory and the FAT are read; the song list only when there are
    // songs to list.
    EXPECT_EQ(f.floppy.reads, c.count > 0 ? 3 : 2) << c.what;
    EXPECT_EQ(f.floppy.writes, 0) << c.what;
  }
}

TEST(SongArea, ANewSongGoesAfterEveryClusterThatIsTaken) {
  struct Case {
    const char* what;
    std::vector<SongAt> songs;
    std::vector<std::pair<int, uint16_t>> fat;  // entries besides the blank FAT's
    int count, firstFree, freeClusters;
  } cases[] = {
      // Entry 2 a 4,096-byte song at cluster 5, entry 3 a 1,024-byte one at 4.
      {"songs out of directory order", {{5, 4096}, {4, 1024}}, {}, 2, 9, 40},
      {"a song listed after a deleted entry",
       {{4, 2048}, {6, 1024, 0xE5}, {10, 3072}},
       {},
       1,
       13,
       36},
      // As the fuzzer left it: no songs counted, a song of no size at 9.
      {"an entry of no size after one of cluster 0", {{0, 0, 0xFF}, {9, 0, 0xFF}}, {}, 0, 10, 39},
      {"a chain the FAT holds", {{4, 2048}}, {{30, 31}, {31, 0xFFF}}, 1, 32, 17},
      {"a bad cluster mark", {}, {{12, 0xFF7}}, 0, 13, 36},
      {"taken up to the end of the song space",
       {{4, 1024}, {6, 1024, 0xE5}, {46, 3072}},
       {},
       1,
       49,
       0},
      {"a song beyond the song space", {{4, 1024}, {6, 1024, 0xE5}, {300, 1024}}, {}, 1, 5, 44},
      {"a deleted song frees its clusters", {{4, 2048}, {6, 4096, 0xE5}}, {}, 1, 6, 43},
  };
  for (const Case& c : cases) {
    SongFloppy f;
    for (size_t i = 0; i < c.songs.size(); ++i) {
      putSongEntry(f.sector(7), static_cast<int>(i), c.songs[i].cluster, c.songs[i].size,
                   c.songs[i].firstByte);
    }
    for (auto [n, value] : c.fat) {
      setFatEntry(f.sector(1), n, value);
      setFatEntry(f.sector(4), n, value);
    }
    auto state = loadSongArea(f.io, DiskType::SoundAndSong);
    ASSERT_TRUE(state) << c.what;
    EXPECT_EQ(state->songCount, c.count) << c.what;
    EXPECT_EQ(state->songNumber, c.count == 0 ? 0 : 63 - c.count) << c.what;
    EXPECT_EQ(state->firstFreeCluster, c.firstFree) << c.what;
    EXPECT_EQ(state->freeClusters, c.freeClusters) << c.what;
    EXPECT_EQ(state->headerSector, 2 * c.firstFree + 10) << c.what;
  }
}

TEST(SongArea, TheFuzzersDirectoryKeepsTheClusterItsSongNames) {
  // The start of a root directory sector as the fuzzer left it: entry 2 has
  // cluster 0, so no song is counted, but entry 3 names cluster 9 (with a
  // size of 0, which still takes the cluster it names).
  const std::vector<uint8_t> found = {
      0x54, 0x4F, 0x4E, 0x41, 0x52, 0x43, 0x20, 0x56, 0x33, 0x2E, 0x35, 0x08, 0x01, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00,
      0x3E, 0xFF, 0xFF, 0x01, 0x5B, 0xFF, 0xFF, 0xFF, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x09,
  };
  std::array<uint8_t, 512> directory{};
  std::copy(found.begin(), found.end(), directory.begin());
  const std::array<uint8_t, 512> fat{};  // as in the find: all free
  for (DiskType type : {DiskType::SoundAndSong, DiskType::SongOnly}) {
    SongAreaState state = decodeSongDirectory(directory, fat, type);
    EXPECT_EQ(state.songCount, 0);
    EXPECT_EQ(state.songNumber, 0);
    EXPECT_EQ(state.firstFreeCluster, 10);
  }
}

TEST(SongArea, AFatThatCannotBeReadFailsTheLoad) {
  // Read as zeros, it would say every cluster is free.
  SongFloppy f;
  putSongEntry(f.sector(7), 0, 4, 2048);
  f.floppy.failNext(diskstatus::kOk);  // the directory
  f.floppy.failNext(diskstatus::kBadCrc, 5);
  f.prompts.answer({Answer::Right});  // Ignore: the buffer holds no disk data
  EXPECT_FALSE(loadSongArea(f.io, DiskType::SoundAndSong));
  EXPECT_TRUE(f.prompts.allAnswered());
}

TEST(SongArea, TitlesAndLengthsComeFromTheEndOfTheSongList) {
  SongFloppy f;
  for (int i = 0; i < 3; ++i) putSongEntry(f.sector(7), i, 4 + 2 * i, 2048);
  std::vector<uint8_t> list(2048, 0);
  const char* names[] = {"FIRST.MID", "SECOND.MID", "THIRD.MID"};
  for (int i = 0; i < 3; ++i) {
    SongTitle t = title(names[i]);
    std::copy(t.begin(), t.end(), list.begin() + 0x7E0 - 32 * i);
    list[0x7E0 - 32 * i + 28] = static_cast<uint8_t>(10 + i);
    list[0x7E0 - 32 * i + 29] = 1;  // 266, 267, 268: all four bytes count
  }
  std::copy(list.begin(), list.end(), f.floppy.disk.begin() + 14 * 512);
  auto state = loadSongArea(f.io, DiskType::SoundAndSong);
  ASSERT_TRUE(state);
  ASSERT_EQ(state->songCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bytesText(state->songs[i].title), bytesText(title(names[i])));
    EXPECT_EQ(state->songs[i].lengthSectors, 266u + i);
  }
}

TEST(SongArea, AnUnreadableDirectorySectorFailsTheLoad) {
  SongFloppy f;
  f.floppy.failAlways(diskstatus::kTimeout);
  f.prompts.answer({Answer::Right});  // Cancel at the insert-disk question
  EXPECT_FALSE(loadSongArea(f.io, DiskType::SoundAndSong));
  EXPECT_TRUE(f.prompts.allAnswered());
}

TEST(SongArea, SettingAFatEntryKeepsEveryOtherEntry) {
  std::mt19937 random(7);
  for (int n : {2, 3, 4, 5, 6, 48, 49, 339, 340}) {
    for (uint16_t value : {0x000, 0xFFF, 0xA5C}) {
      std::array<uint8_t, 512> fat;
      for (uint8_t& b : fat) b = static_cast<uint8_t>(random());
      const std::array<uint8_t, 512> before = fat;
      setFatEntry(fat, n, value);
      EXPECT_EQ(fat12(fat, n), value) << "entry " << n;
      EXPECT_EQ(fatEntry(fat, n), value) << "entry " << n;
      for (int other = 0; other <= 340; ++other) {
        if (other != n) {
          ASSERT_EQ(fat12(fat, other), fat12(before, other)) << n << ", " << other;
        }
      }
      // The high half of the last byte starts entry 341, which the sector
      // does not hold whole.
      EXPECT_EQ(fat[511] & 0xF0, before[511] & 0xF0) << "entry " << n;
    }
  }
}

TEST(SongArea, AppendingTheFirstSongWritesChainListAndEntryInOrder) {
  SongFloppy f;
  auto state = loadSongArea(f.io, DiskType::SoundAndSong);
  ASSERT_TRUE(state);
  // A neighbour with bits of its own: the chain must leave them alone. (Set
  // after the load, which would place the song after a cluster so marked.)
  setFatEntry(f.sector(1), 6, 0xABC);
  setFatEntry(f.sector(4), 6, 0xABC);
  const std::vector<uint8_t> before = f.floppy.disk;
  f.floppy.log.clear();

  ASSERT_TRUE(appendSong(f.io, *state, title("DEMO.MID"), 4, 2048).done());
  EXPECT_EQ(writtenSectors(f.floppy), (std::vector<int>{1, 4, 14, 7}));

  const uint8_t entry[32] = {'S',  'O',  'N',  'G',  '6', '3', ' ',  ' ',  'D', 'A', 'T',
                             0x20, 0,    0,    0,    0,   0,   0,    0,    0,   0,   0,
                             0,    0x60, 0x34, 0xAB, 4,   0,   0x00, 0x08, 0,   0};
  auto dir = f.copyOf(7);
  EXPECT_EQ(std::vector<uint8_t>(dir.begin() + 64, dir.begin() + 96),
            std::vector<uint8_t>(entry, entry + 32));
  for (int at = 0; at < 512; ++at) {
    if (at < 64 || at >= 96) {
      ASSERT_EQ(dir[at], before[7 * 512 + at]) << at;
    }
  }

  auto fat = f.copyOf(1);
  EXPECT_EQ(fat12(fat, 3), 0xFFF);
  EXPECT_EQ(fat12(fat, 4), 5);
  EXPECT_EQ(fat12(fat, 5), 0xFFF);
  EXPECT_EQ(fat12(fat, 6), 0xABC);
  std::span<const uint8_t> old(before.data() + 512, 512);
  for (int n = 0; n <= 340; ++n) {
    if (n != 4 && n != 5) {
      ASSERT_EQ(fat12(fat, n), fat12(old, n)) << n;
    }
  }
  EXPECT_EQ(f.copyOf(4), fat);
  for (int s : {2, 3, 5, 6}) {
    EXPECT_TRUE(std::equal(before.begin() + s * 512, before.begin() + (s + 1) * 512,
                           f.floppy.disk.begin() + s * 512))
        << "sector " << s;
  }

  const uint8_t* list = f.floppy.disk.data() + 14 * 512;
  EXPECT_EQ(bytesText({list + 0x7E0, 28}), bytesText(title("DEMO.MID")));
  EXPECT_EQ(std::vector<uint8_t>(list + 0x7FC, list + 0x800), (std::vector<uint8_t>{4, 0, 0, 0}));
  EXPECT_EQ(std::count(list, list + 0x7E0, 0), 0x7E0);
}

TEST(SongArea, FurtherSongsFollowTheLastAndTakeTheNextNames) {
  SongFloppy f;
  const uint32_t sizes[] = {3072, 1024, 2048};
  for (int i = 0; i < 3; ++i) {
    auto state = loadSongArea(f.io, DiskType::SoundAndSong);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->songCount, i);
    ASSERT_TRUE(appendSong(f.io, *state, title("S" + std::to_string(i)), 10u + i, sizes[i]).done());
  }
  auto state = loadSongArea(f.io, DiskType::SoundAndSong);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->songCount, 3);
  EXPECT_EQ(state->firstFreeCluster, 4 + 3 + 1 + 2);
  EXPECT_EQ(state->freeClusters, 45 - 6);
  auto dir = f.copyOf(7);
  EXPECT_EQ(bytesText({dir.data() + 64, 11}), "SONG63  DAT");
  EXPECT_EQ(bytesText({dir.data() + 96, 11}), "SONG62  DAT");
  EXPECT_EQ(bytesText({dir.data() + 128, 11}), "SONG61  DAT");
  EXPECT_EQ(dir[96 + 26], 7);
  EXPECT_EQ(dir[128 + 26], 8);
  auto fat = f.copyOf(1);
  const int chain[][2] = {{4, 5}, {5, 6}, {6, 0xFFF}, {7, 0xFFF}, {8, 9}, {9, 0xFFF}, {10, 0}};
  for (auto [n, next] : chain) EXPECT_EQ(fat12(fat, n), next) << "entry " << n;
  // The third song's list entry lies at 0x7A0-0x7BF.
  const uint8_t* list = f.floppy.disk.data() + 14 * 512;
  EXPECT_EQ(bytesText({list + 0x7A0, 28}), bytesText(title("S2")));
  EXPECT_EQ(list[0x7BC], 12);
  EXPECT_EQ(bytesText(state->songs[1].title), bytesText(title("S1")));
}

TEST(SongArea, AReadThatFailsWhileAppendingWritesNothing) {
  for (int failing = 0; failing < 3; ++failing) {  // directory, FAT, song list
    SongFloppy f;
    auto state = loadSongArea(f.io, DiskType::SoundAndSong);
    ASSERT_TRUE(state);
    for (int i = 0; i < failing; ++i) f.floppy.failNext(diskstatus::kOk);
    f.floppy.failNext(diskstatus::kBadCrc, 5);
    f.prompts.answer({Answer::Right});  // Ignore: the buffer holds no disk data
    const std::vector<uint8_t> before = f.floppy.disk;
    EXPECT_FALSE(appendSong(f.io, *state, title("X"), 4, 2048).done()) << failing;
    EXPECT_EQ(f.floppy.writes, 0) << failing;
    EXPECT_EQ(f.floppy.disk, before) << failing;
  }
}

TEST(SongArea, AFullDirectoryTakesNoFurtherSong) {
  SongFloppy f(DiskType::SongOnly);
  for (int i = 0; i < 14; ++i) putSongEntry(f.sector(7), i, 4 + i, 1024);
  auto state = loadSongArea(f.io, DiskType::SongOnly);
  ASSERT_TRUE(state);
  f.floppy.log.clear();
  EXPECT_FALSE(appendSong(f.io, *state, title("X"), 2, 1024).done());
  EXPECT_EQ(f.floppy.log.size(), 0u);
}

TEST(SongArea, TheBlankSongAreaOfTheTestsIsWhatTheInstrumentWrites) {
  const auto real = ScratchDir::read(std::filesystem::path(TONARC_TEST_DATA) / "disks" /
                                     "w30-blank-from-instrument.img");
  ASSERT_EQ(real.size(), size_t{kDiskBytes});
  SongFloppy f;
  auto same = [&](int from, int to) {
    return std::equal(real.begin() + from, real.begin() + to, f.floppy.disk.begin() + from);
  };
  EXPECT_TRUE(same(1 * 512, 7 * 512)) << "both FAT copies";
  EXPECT_TRUE(same(7 * 512 + 11, 14 * 512)) << "the directory after the volume label";
  EXPECT_TRUE(same(14 * 512, 18 * 512)) << "the song list";

  f.floppy.disk = real;
  auto state = loadSongArea(f.io, DiskType::SoundAndSong);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->songCount, 0);
  EXPECT_EQ(state->freeSectors(), 90u);
  EXPECT_EQ(state->headerSector, 18);
}

}  // namespace
}  // namespace tonarc::testing
