#include "song/song_jobs.h"

#include <array>

#include "song/midi_file_io.h"
#include "song/song_to_midi.h"
#include "volume/disk_layout.h"

namespace tonarc {

SongIn storeMidiFile(Volume& volume, const SongAreaState& state,
                     const std::filesystem::path& path, const SongTitle& title,
                     ConversionPrompts& prompts) {
  SongIn in;
  if (state.full()) {
    in.kind = SongIn::Kind::Full;
    return in;
  }
  auto read = readMidiFileBytes(path);
  if (auto* error = std::get_if<std::string>(&read)) {
    in.kind = SongIn::Kind::FileProblem;
    in.message = *error;
    return in;
  }
  // Written back once the song is on the disk: all of it must read now.
  std::array<uint8_t, (sectors::kSongList + 4 - sectors::kFat1) * kSectorBytes> songVolume{};
  SectorOutcome check =
      volume.readSectors(sectors::kSongList + 4 - sectors::kFat1, sectors::kFat1, songVolume);
  // A bad sector passed over on request reads as zeros, as everywhere.
  if (!check.done() && check != SectorOutcome::BadSectorIgnored) {
    in.kind = SongIn::Kind::DiskProblem;
    in.outcome = check;
    return in;
  }
  in.conversion = convertMidiToSong(std::get<std::vector<uint8_t>>(read), title, state, volume, prompts);
  if (in.conversion.kind != MidiToSongResult::Kind::Stored) {
    in.kind = SongIn::Kind::Converted;
    return in;
  }
  if (SectorOutcome flushed = volume.flush(); !flushed.done()) {
    in.kind = SongIn::Kind::DiskProblem;
    in.outcome = flushed;
  }
  return in;
}

std::optional<SongOut> songAsMidiFile(Volume& volume, int index) {
  auto sectors = readSongSectors(volume, index, volume.diskType());
  if (!sectors || sectors->empty()) return std::nullopt;
  return SongOut{midiFileName(sectors->front()), songToMidi(*sectors)};
}

}  // namespace tonarc
