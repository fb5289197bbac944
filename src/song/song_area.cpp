#include "song/song_area.h"

#include <algorithm>
#include <cstring>

#include "song/song_records.h"

namespace tonarc {

namespace {

using namespace songarea;

constexpr int kDirectoryEntries = 16;

const RootDirectory& rootOf(std::span<const uint8_t, kSectorBytes> directory) {
  return endian::recordAt<RootDirectory>(directory);
}

bool endsTheSongs(const DirectoryEntry& e) {
  return e.name[0] == kDeletedMark || e.firstCluster.get() == 0;
}

uint64_t clustersOf(uint32_t sizeBytes) {
  // Rounded up: the instrument may write sizes that are not whole clusters.
  return (uint64_t{sizeBytes} + 1023) / 1024;
}

// One past the highest cluster of the song space [kFirstSongCluster,
// endCluster) that a song entry or the FAT says is taken; kFirstSongCluster
// when none is. An entry that reaches past the space gives its own end.
uint64_t pastClustersInUse(const RootDirectory& root, std::span<const uint8_t> fat,
                           int endCluster) {
  uint64_t past = kFirstSongCluster;
  for (int i = kFirstSongEntry; i < kDirectoryEntries; ++i) {
    const DirectoryEntry& e = root.entries[i];
    const uint64_t first = e.firstCluster.get();
    if (e.name[0] == kDeletedMark || first == 0) continue;
    // An entry takes at least the cluster it names.
    const uint64_t end = first + std::max<uint64_t>(1, clustersOf(e.size.get()));
    if (end > static_cast<uint64_t>(kFirstSongCluster) &&
        first < static_cast<uint64_t>(endCluster)) {
      past = std::max(past, end);
    }
  }
  for (int n = kFirstSongCluster; n < endCluster; ++n) {
    if (fatEntry(fat, n) != 0) past = std::max<uint64_t>(past, n + 1);
  }
  return past;
}

}  // namespace

uint16_t fatEntry(std::span<const uint8_t> fat, int n) {
  const size_t at = fatWordOffset(n);
  if (n < 0 || at + 1 >= fat.size()) return kEndOfChain;
  const uint16_t word = endian::recordAt<endian::Le16>(fat.subspan(at).first<2>()).get();
  return n % 2 == 0 ? word & 0x0FFF : word >> 4;
}

void setFatEntry(std::span<uint8_t> fat, int n, uint16_t value) {
  const size_t at = fatWordOffset(n);
  if (n < 0 || at + 1 >= fat.size()) return;
  endian::Le16& word = endian::recordAt<endian::Le16>(fat.subspan(at).first<2>());
  value &= 0x0FFF;
  const uint16_t old = word.get();
  word.set(n % 2 == 0 ? static_cast<uint16_t>((old & 0xF000) | value)
                      : static_cast<uint16_t>((old & 0x000F) | (value << 4)));
}

int countSongs(std::span<const uint8_t, kSectorBytes> directory) {
  const RootDirectory& root = rootOf(directory);
  int k = 0;
  while (k < kMaxSongs && !endsTheSongs(root.entries[kFirstSongEntry + k])) ++k;
  return k;
}

SongAreaState decodeSongDirectory(std::span<const uint8_t, kSectorBytes> directory,
                                  std::span<const uint8_t, kSectorBytes> fat, DiskType diskType) {
  SongAreaState state;
  const RootDirectory& root = rootOf(directory);
  const int clusters = diskType == DiskType::SongOnly ? kSongOnlyClusters : kSoundAndSongClusters;
  const int endCluster = kFirstSongCluster + clusters;  // the first cluster past the space

  const int k = countSongs(directory);
  for (int i = 0; i < k; ++i) {
    const DirectoryEntry& e = root.entries[kFirstSongEntry + i];
    state.firstClusters[i] = e.firstCluster.get();
    state.sizes[i] = e.size.get();
  }
  state.songCount = static_cast<uint8_t>(k);

  // After the last song counted, as the songs normally lie; and never on a
  // cluster that is taken, however the directory orders its songs.
  uint64_t c =
      k == 0 ? kFirstSongCluster : state.firstClusters[k - 1] + clustersOf(state.sizes[k - 1]);
  c = std::max(c, pastClustersInUse(root, fat, endCluster));
  state.firstFreeCluster = static_cast<uint16_t>(std::min<uint64_t>(c, 0xFFFF));
  state.freeClusters = c >= kFirstSongCluster && c <= static_cast<uint64_t>(endCluster)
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
  const SongListFile& file = endian::recordAt<SongListFile>(list);
  for (int i = 0; i < state.songCount; ++i) {
    const SongListRecord& r = file.ofSong(i);
    state.songs[i].title = r.title;
    state.songs[i].lengthSectors = r.lengthSectors.get();
  }
}

std::optional<SongAreaState> loadSongArea(Volume& io, DiskType diskType) {
  std::array<uint8_t, kSectorBytes> directory{};
  if (io.readSectors(1, sectors::kRootDirectory, directory) != SectorOutcome::Done) {
    return std::nullopt;
  }
  // Without the FAT nothing is known to be free.
  std::array<uint8_t, kSectorBytes> fat{};
  if (io.readSectors(1, sectors::kFat1, fat) != SectorOutcome::Done) return std::nullopt;
  SongAreaState state = decodeSongDirectory(directory, fat, diskType);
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
  if (state.full()) return;  // the directory has no entry left for it
  DirectoryEntry& e =
      endian::recordAt<RootDirectory>(directory).entries[kFirstSongEntry + state.songCount];
  e = DirectoryEntry{};
  std::memcpy(e.name.data(), "SONG", 4);
  e.name[4] = static_cast<uint8_t>(state.nameDigits[0]);
  e.name[5] = static_cast<uint8_t>(state.nameDigits[1]);
  e.name[6] = e.name[7] = ' ';
  std::memcpy(e.extension.data(), "DAT", 3);
  e.attributes = 0x20;
  e.time.set(0x6000);
  e.date.set(0xAB34);
  e.firstCluster.set(state.firstFreeCluster);
  e.size.set(sizeBytes);
}

void writeSongChain(std::span<uint8_t, kSectorBytes> fat, int firstCluster, int clusters) {
  // The chain goes at the clusters the song's sectors were written to.
  for (int i = 0; i < clusters; ++i) {
    int n = firstCluster + i;
    if (n >= kFatSectorEntries) break;
    setFatEntry(fat, n, i + 1 == clusters ? kEndOfChain : static_cast<uint16_t>(n + 1));
  }
}

void writeSongListEntry(std::span<uint8_t, kSongListBytes> list, int index, const SongTitle& title,
                        uint32_t lengthSectors) {
  if (index < 0 || index >= kMaxSongs) return;
  SongListRecord& r = endian::recordAt<SongListFile>(list).ofSong(index);
  r.title = title;
  r.lengthSectors.set(lengthSectors);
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
  // would record a song on a disk that does not hold it whole. The
  // directory entry, which makes the song exist, goes last: cut off before
  // it, a floppy keeps at worst clusters the FAT marks and no song names.
  writeSongChain(fat, state.firstFreeCluster, static_cast<int>(sizeBytes / 1024));
  outcome = io.writeSectors(1, sectors::kFat1, fat);
  if (outcome.done()) outcome = io.writeSectors(1, sectors::kFat2, fat);
  writeSongListEntry(list, state.songCount, title, lengthSectors);
  if (outcome.done()) outcome = io.writeSectors(kSongListSectors, sectors::kSongList, list);
  writeSongEntry(directory, state, sizeBytes);
  if (outcome.done()) outcome = io.writeSectors(1, sectors::kRootDirectory, directory);
  return outcome;
}

}  // namespace tonarc
