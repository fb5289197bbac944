// A MIDI file from the SEQUENCE folder as MID>>W30 takes it: parsed, both
// passes of the conversion into song sectors, as many as a Song disk holds,
// and those sectors read back as W30>>MID does. That must give a file the
// parser takes again, with no more channel messages than the file had: a
// song event comes from an event of the file or from nothing.

#include "song/midi_to_song.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "song/midi_file.h"
#include "song/song_to_midi.h"

namespace {

// Channel messages other than note-offs, in every track.
size_t soundingMessages(const tonarc::MidiFile& file) {
  size_t count = 0;
  for (const tonarc::MidiTrack& track : file.tracks) {
    for (const tonarc::MidiEvent& e : track.events) count += e.isChannel() && !e.isNoteOff();
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  auto parsed = parseMidiFile(std::span<const uint8_t>(data, size));
  const auto* file = std::get_if<MidiFile>(&parsed);
  if (!file) {
    if (std::get<MidiError>(parsed).offset > size) std::abort();
    return 0;
  }
  SongBuildOptions options;
  options.songNumber = 62;
  options.title = songTitleFromFileName("FUZZ.MID");
  options.sectorLimit = 2 * songarea::kSongOnlyClusters;
  auto built = buildSong(*file, options);
  auto* image = std::get_if<SongImage>(&built);
  if (!image) return 0;
  if (image->sectors.size() > options.sectorLimit || image->totalSectors < image->sectors.size() ||
      image->sectors.size() < 2) {
    std::abort();
  }
  setSongLength(*image, static_cast<uint32_t>(image->sectors.size()));
  const std::vector<uint8_t> back = songToMidi(image->sectors);
  auto again = parseMidiFile(back);
  const auto* song = std::get_if<MidiFile>(&again);
  if (!song || soundingMessages(*song) > soundingMessages(*file)) std::abort();
  return 0;
}
