#pragma once
// A W-30 song written as a Standard MIDI File: format 1, 96 ticks per
// quarter note, the conductor track of the MidiFileTemplate with the song's
// tempo and measure (and a time signature at every bar of its bar map that
// changes the measure), and a second track with the song's events.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/midi_to_song.h"
#include "song/song_area.h"

namespace tonarc {

constexpr int kMidiTemplateBytes = 42;
std::array<uint8_t, kMidiTemplateBytes> midiFileTemplate();

// The first eight characters of the title (SongHeader bytes 8-15), with ".",
// every byte of 0x20 or below, DEL and each of / \ : * ? " < > | as "_", and
// ".mid": a name that can never leave the folder it is written to, and that a
// FAT file system takes as well. UTF-8, from code page 437.
std::string midiFileName(const SongSector& songHeader);

// The whole file. sectors[0] is the SongHeader, then the song's other
// sectors in disk order; sectors of another song or past a track's last
// sector are passed over.
std::vector<uint8_t> songToMidi(std::span<const SongSector> sectors);

// The sectors of song index (0 for the first in directory order) as far as
// the directory entry and the song space reach; nullopt when the directory
// sector cannot be read or counts no song of that index. A sector that
// cannot be read comes back as 0xFF bytes, which belong to no song.
std::optional<std::vector<SongSector>> readSongSectors(Volume& io, int index, DiskType diskType);

}  // namespace tonarc
