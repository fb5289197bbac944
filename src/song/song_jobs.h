#pragma once
// The two song jobs whole, as both faces do them: a MIDI file stored as a
// new song of a disk (read, checked, converted, written and put on the
// medium), and a song of a disk made a Standard MIDI File's bytes. Questions
// go through ConversionPrompts; the faces word the outcome and, for a song
// out, write the file by their own rule for a name that is taken.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "song/midi_to_song.h"
#include "song/song_area.h"
#include "volume/volume.h"

namespace tonarc {

struct SongIn {
  enum class Kind : uint8_t {
    Stored,         // written, recorded and on the medium
    FileProblem,    // the MIDI file could not be read: message says why
    Full,           // the disk holds 14 songs already
    DiskProblem,    // the song volume could not be read first, or the song not put on the medium
    Converted,      // the conversion stopped: see conversion.kind
  };
  Kind kind = Kind::Stored;
  std::string message;      // FileProblem
  SectorOutcome outcome;    // DiskProblem: the transfer that failed
  MidiToSongResult conversion;  // Stored and Converted
  bool stored() const { return kind == Kind::Stored; }
};

// Stores the MIDI file at path as the next song of the disk whose song area
// is `state`, titled `title`. The FATs, directory and song list are read
// before the first sector is written (they are written back once the song
// is on the disk); the song is flushed to the medium before this returns,
// so that a song listed is a song stored.
SongIn storeMidiFile(Volume& volume, const SongAreaState& state,
                     const std::filesystem::path& path, const SongTitle& title,
                     ConversionPrompts& prompts);

// The song at index of the song list as a Standard MIDI File, with the file
// name the song's title gives ("INTRO.MID"); none when its sectors cannot
// be read (the volume's prompts were asked about each bad sector).
struct SongOut {
  std::string fileName;
  std::vector<uint8_t> bytes;
};
std::optional<SongOut> songAsMidiFile(Volume& volume, int index);

}  // namespace tonarc
