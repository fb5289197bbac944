#include "song/song_area.h"

#include <algorithm>
#include <cstring>

namespace tonarc {

namespace {

using namespace songarea;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void putLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
  putLe16(p, v);
  putLe16(p + 2, v >> 16);
}

int songListOffset(int index) { return 0x7E0 - kEntryBytes * index; }

}  // namespace

uint16_t fatEntry(std::span<const uint8_t> fat, int n) {
  size_t at = static_cast<size_t>(n) * 3 / 2;
  if (n < 0 || at + 1 >= fat.size()) return kEndOfChain;
  uint16_t word = le16(fat.data() + at);
  return n % 2 == 0 ? word & 0x0FFF : word >> 4;
}

void setFatEntry(std::span<uint8_t> fat, int n, uint16_t value) {
  size_t at = static_cast<size_t>(n) * 3 / 2;
  if (n < 0 || at + 1 >= fat.size()) return;
  uint16_t word = le16(fat.data() + at);
  value &= 0x0FFF;
  word = n % 2 == 0 ? static_cast<uint16_t>((word & 0xF000) | value)
                    : static_cast<uint16_t>((word & 0x000F) | (value << 4));
  putLe16(fat.data() + at, word);
}

SongAreaState decodeSongDirectory(std::span<const uint8_t, kSectorBytes> directory,
                                  DiskType diskType) {
  SongAreaState state;
  const int clusters = diskType == DiskType::SongOnly ? kSongOnlyClusters : kSoundAndSongClusters;
  const int endCluster = kFirstSongCluster + clusters;  // the first cluster past the space

  uint32_t lastCluster = 0, lastSize = 0;
  int k = 0;
  for (int entry = kFirstSongEntry; entry < kFirstSongEntry + kMaxSongs; ++entry) {
    const uint8_t* e = directory.data() + entry * kEntryBytes;
    uint16_t cluster = le16(e + 26);
    if (e[0] == 0xE5 || cluster == 0) break;
    state.firstClusters[k] = cluster;
    state.sizes[k] = le32(e + 28);
    lastCluster = cluster;
    lastSize = state.sizes[k];
    ++k;
  }
  state.songCount = static_cast<uint8_t>(k);

  // Rounded up: the instrument may write sizes that are not whole clusters.
  uint64_t c = k == 0 ? kFirstSongCluster : lastCluster + (uint64_t{lastSize} + 1023) / 1024;
  state.firstFreeCluster = static_cast<uint16_t>(std::min<uint64_t>(c, 0xFFFF));
  state.freeClusters =
      c >= kFirstSongCluster && c <= static_cast<uint64_t>(endCluster)
          ? static_cast<uint16_t>(endCluster - c)
          : 0;
  state.headerSector = static_cast<uint16_t>(firstSectorOfCluster(state.firstFreeCluster));
  state.nextSector = static_cast<uint16_t>(state.headerSector + 2);
  int number = k == 0 ? 0 : 63 - k;
  int digits = 63 - k;
  state.songNumber = static_cast<uint8_t>(number);
  state.nameDigits = {static_cast<char>('0' + digits / 10), static_cast<char>('0' + digits % 10)};
  return state;
}

void decodeSongList(std::span<const uint8_t, kSongListBytes> list, SongAreaState& state) {
  for (int i = 0; i < state.songCount; ++i) {
    const uint8_t* e = list.data() + songListOffset(i);
    std::copy_n(e, kTitleBytes, state.songs[i].title.begin());
    state.songs[i].lengthSectors = le32(e + kTitleBytes);
  }
}

std::optional<SongAreaState> loadSongArea(Volume& io, DiskType diskType) {
  std::array<uint8_t, kSectorBytes> directory{};
  if (io.readSectors(1, sectors::kRootDirectory, directory) != SectorOutcome::Done) {
    return std::nullopt;
  }
  SongAreaState state = decodeSongDirectory(directory, diskType);
  if (state.songCount > 0) {
    std::array<uint8_t, kSongListBytes> list{};
    if (io.readSectors(kSongListSectors, sectors::kSongList, list) != SectorOutcome::Done) {
      list.fill(0);
    }
    decodeSongList(list, state);
  }
  return state;
}

void writeSongEntry(std::span<uint8_t, kSectorBytes> directory, const SongAreaState& state,
                    uint32_t sizeBytes) {
  uint8_t* e = directory.data() + (kFirstSongEntry + state.songCount) * kEntryBytes;
  std::memset(e, 0, kEntryBytes);
  std::memcpy(e, "SONG", 4);
  e[4] = static_cast<uint8_t>(state.nameDigits[0]);
  e[5] = static_cast<uint8_t>(state.nameDigits[1]);
  std::memcpy(e + 6, "  DAT", 5);
  e[11] = 0x20;
  e[23] = 0x60;
  e[24] = 0x34;
  e[25] = 0xAB;
  putLe16(e + 26, state.firstFreeCluster);
  putLe32(e + 28, sizeBytes);
}

void writeSongChain(std::span<uint8_t, kSectorBytes> fat, int firstCluster, int clusters) {
  // The chain goes where the directory says the song starts: the song files
  // lie one after the other, so this is the place after the last chain.
  for (int i = 0; i < clusters; ++i) {
    int n = firstCluster + i;
    if (n >= kFatSectorEntries) break;
    setFatEntry(fat, n, i + 1 == clusters ? kEndOfChain : static_cast<uint16_t>(n + 1));
  }
}

void writeSongListEntry(std::span<uint8_t, kSongListBytes> list, int index,
                        const SongTitle& title, uint32_t lengthSectors) {
  uint8_t* e = list.data() + songListOffset(index);
  std::copy(title.begin(), title.end(), e);
  putLe32(e + kTitleBytes, lengthSectors);
}

SectorOutcome appendSong(Volume& io, const SongAreaState& state, const SongTitle& title,
                         uint32_t lengthSectors, uint32_t sizeBytes) {
  if (state.full()) return SectorOutcome::Failed;
  std::array<uint8_t, kSectorBytes> directory{};
  std::array<uint8_t, kSectorBytes> fat{};
  std::array<uint8_t, kSongListBytes> list{};
  SectorOutcome outcome = io.readSectors(1, sectors::kRootDirectory, directory);
  if (outcome.done()) outcome = io.readSectors(1, sectors::kFat1, fat);
  if (outcome.done()) outcome = io.readSectors(kSongListSectors, sectors::kSongList, list);
  if (!outcome.done()) return outcome;
  // The first write that does not get through ends the work: what follows
  // would record a song on a disk that does not hold it whole.
  writeSongEntry(directory, state, sizeBytes);
  outcome = io.writeSectors(1, sectors::kRootDirectory, directory);
  writeSongChain(fat, state.firstFreeCluster, static_cast<int>(sizeBytes / 1024));
  if (outcome.done()) outcome = io.writeSectors(1, sectors::kFat1, fat);
  if (outcome.done()) outcome = io.writeSectors(1, sectors::kFat2, fat);
  writeSongListEntry(list, state.songCount, title, lengthSectors);
  if (outcome.done()) outcome = io.writeSectors(kSongListSectors, sectors::kSongList, list);
  return outcome;
}

}  // namespace tonarc
