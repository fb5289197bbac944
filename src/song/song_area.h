#pragma once
// The song volume at the start of a W-30 disk: a 12-bit FAT (sectors 1-3,
// copied to 4-6), a root directory in sector 7 with one entry per song, the
// song list file (sectors 14-17) and the song files in clusters of two
// sectors from cluster 4 (sector 18) on.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "volume/disk_layout.h"
#include "volume/volume.h"

namespace tonarc {

namespace songarea {
constexpr int kFirstSongCluster = 4;
constexpr int kSoundAndSongClusters = 45;  // clusters 4-48, sectors 18-107
constexpr int kSongOnlyClusters = 90;      // clusters 4-93, sectors 18-197
constexpr int kMaxSongs = 14;              // directory entries 2-15
constexpr int kFirstSongEntry = 2;
constexpr int kEntryBytes = 32;
constexpr int kSongListSectors = 4;
constexpr int kSongListBytes = kSongListSectors * kSectorBytes;
constexpr int kTitleBytes = 28;
constexpr int kFatSectorEntries = 341;  // entries 0-340 lie whole in the first FAT sector
constexpr uint16_t kEndOfChain = 0xFFF;
}  // namespace songarea

constexpr int firstSectorOfCluster(int cluster) { return 2 * cluster + 10; }

using SongTitle = std::array<uint8_t, songarea::kTitleBytes>;

// 12-bit FAT entries, packed two to three bytes.
uint16_t fatEntry(std::span<const uint8_t> fat, int n);
// Keeps the four bits of the neighbouring entry that share a byte.
void setFatEntry(std::span<uint8_t> fat, int n, uint16_t value);

struct SongListEntry {
  SongTitle title{};
  uint32_t lengthSectors = 0;
};

struct SongAreaState {
  uint8_t songCount = 0;
  uint16_t firstFreeCluster = songarea::kFirstSongCluster;
  uint16_t freeClusters = songarea::kSoundAndSongClusters;
  uint16_t headerSector = firstSectorOfCluster(songarea::kFirstSongCluster);
  uint16_t nextSector = firstSectorOfCluster(songarea::kFirstSongCluster) + 2;
  uint8_t songNumber = 0;
  std::array<char, 2> nameDigits{'6', '3'};
  // Per song, in directory order.
  std::array<uint16_t, songarea::kMaxSongs> firstClusters{};
  std::array<uint32_t, songarea::kMaxSongs> sizes{};
  std::array<SongListEntry, songarea::kMaxSongs> songs{};

  uint32_t freeSectors() const { return uint32_t{freeClusters} * 2; }
  // The sectors song i takes on the disk: its directory entry's size in
  // whole clusters, as the free space counts them. The song list's length
  // is another figure: the estimate made before the song was written.
  uint32_t takenSectors(int i) const {
    const uint64_t clusters = (uint64_t{sizes[static_cast<size_t>(i)]} + 1023) / 1024;
    return static_cast<uint32_t>(clusters * 2);
  }
  bool full() const { return songCount >= songarea::kMaxSongs; }
};

// The songs of the root directory sector: its entries from entry 2 up to the
// first deleted one or the first of cluster 0.
int countSongs(std::span<const uint8_t, kSectorBytes> directory);

// The state from the root directory sector and the first FAT sector. The
// count, the number and the name come from the songs counted; the new song
// goes after the last of them, and after every cluster of the song space
// that any song entry names (one listed past a deleted entry too) or that the
// FAT marks used, so that it never lands on another song. Songs that reach
// past the free song space leave no free space rather than a wrong one.
SongAreaState decodeSongDirectory(std::span<const uint8_t, kSectorBytes> directory,
                                  std::span<const uint8_t, kSectorBytes> fat, DiskType diskType);
// The titles and lengths of the state's songs, counted from the list's end.
void decodeSongList(std::span<const uint8_t, songarea::kSongListBytes> list, SongAreaState& state);

// Reads sector 7, the first FAT sector and, when the directory lists songs,
// the song list. nullopt when the directory sector or the FAT cannot be
// read. A song list that cannot be read shows blank titles.
std::optional<SongAreaState> loadSongArea(Volume& io, DiskType diskType);

// Records a song whose sectors are on the disk from state.headerSector on:
// its FAT chain (sectors 1 and 4), its song list entry (sectors 14-17) and
// its directory entry (sector 7), written in that order. Every one of those
// sectors is read first; when a read fails nothing is written, so a sector
// that was not read is never written back. The first failure, read or write,
// is the result and ends the work.
SectorOutcome appendSong(Volume& io, const SongAreaState& state, const SongTitle& title,
                         uint32_t lengthSectors, uint32_t sizeBytes);

// The pieces appendSong writes, for the tests and for anyone building a disk.
// A full directory or a song index past the 14 writes nothing.
void writeSongEntry(std::span<uint8_t, kSectorBytes> directory, const SongAreaState& state,
                    uint32_t sizeBytes);
void writeSongChain(std::span<uint8_t, kSectorBytes> fat, int firstCluster, int clusters);
void writeSongListEntry(std::span<uint8_t, songarea::kSongListBytes> list, int index,
                        const SongTitle& title, uint32_t lengthSectors);

}  // namespace tonarc
