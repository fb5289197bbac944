// A disk's song area as W30>>MID and the song list read it. The input holds,
// one after the other, the root directory sector, the first FAT sector, the
// four sectors of the song list and a song's sectors from its header on;
// what is missing reads as zeros. The free space found must be free: no
// cluster of it is one that a directory entry (deleted ones aside) or the
// FAT says is taken. The file made from the song must be one that the MIDI
// parser takes.

#include "song/song_to_midi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <variant>
#include <vector>

#include "song/midi_file.h"
#include "song/song_area.h"

namespace {

using namespace tonarc;

template <size_t N>
std::array<uint8_t, N> piece(const uint8_t* data, size_t size, size_t from) {
  std::array<uint8_t, N> out{};
  if (from < size) std::memcpy(out.data(), data + from, std::min(size - from, N));
  return out;
}

// Whether a cluster of the free space is taken by a song the directory lists
// anywhere, or marked in the FAT.
bool freeSpaceIsTaken(const SongAreaState& state, std::span<const uint8_t, kSectorBytes> directory,
                      std::span<const uint8_t> fat) {
  const uint64_t from = state.firstFreeCluster, to = from + state.freeClusters;
  if (from == to) return false;
  for (int entry = songarea::kFirstSongEntry; entry < 16; ++entry) {
    const uint8_t* e = directory.data() + entry * songarea::kEntryBytes;
    const uint64_t first = e[26] | (e[27] << 8);
    const uint64_t size = e[28] | (e[29] << 8) | (e[30] << 16) | (uint64_t{e[31]} << 24);
    // An entry takes at least the cluster it names.
    const uint64_t end = first + std::max<uint64_t>(1, (size + 1023) / 1024);
    if (e[0] != 0xE5 && first != 0 && first < to && end > from) return true;
  }
  for (uint64_t c = from; c < to; ++c) {
    if (fatEntry(fat, static_cast<int>(c)) != 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kDirectoryAt = 0, kFatAt = 512, kListAt = 1024, kSongAt = 3072;
  const auto directory = piece<kSectorBytes>(data, size, kDirectoryAt);
  const auto fat = piece<kSectorBytes>(data, size, kFatAt);
  const auto list = piece<songarea::kSongListBytes>(data, size, kListAt);

  for (DiskType type : {DiskType::SoundAndSong, DiskType::SongOnly}) {
    SongAreaState state = decodeSongDirectory(directory, fat, type);
    decodeSongList(list, state);
    if (freeSpaceIsTaken(state, directory, fat)) std::abort();
    const int clusters =
        type == DiskType::SongOnly ? songarea::kSongOnlyClusters : songarea::kSoundAndSongClusters;
    if (state.songCount > songarea::kMaxSongs || state.freeClusters > clusters) std::abort();
    if (state.freeClusters > 0 &&
        state.firstFreeCluster + state.freeClusters != songarea::kFirstSongCluster + clusters) {
      std::abort();
    }
  }

  std::vector<SongSector> song;
  for (size_t at = kSongAt; at < size || song.empty(); at += kSectorBytes) {
    song.push_back(piece<kSectorBytes>(data, size, at));
  }
  const std::vector<uint8_t> file = songToMidi(song);
  if (!std::holds_alternative<MidiFile>(parseMidiFile(file))) std::abort();
  (void)midiFileName(song.front());
  return 0;
}
