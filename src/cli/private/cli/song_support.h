#pragma once
// What songs, song-out and song-in share: the disks that hold songs, a
// song's title as text, and a SONG argument (a number or a title).

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "cli/session.h"
#include "song/song_area.h"

namespace tonarc::cli {

// After identifyFamily: why the disk holds no songs, or nullopt.
std::optional<std::string> requireSongDisk(Disk& disk);

// A disk that holds songs, open, with its song area read.
struct SongDisk {
  std::unique_ptr<Disk> disk;
  SongAreaState state;
};
// Opens the image, checks that it holds songs and reads its song area;
// nullopt when any of that failed, which has been said.
std::optional<SongDisk> openSongDisk(Session& session, const std::string& image, Access access);

// The title as the song list shows it: every NUL a blank, trailing blanks
// removed, as UTF-8.
std::string songTitleText(const SongTitle& title);

// The index (0-based, in directory order) that SONG names: a number 1-14 as
// listed, else a title (trailing blanks ignored, case counts). An error says
// why none is, or lists the numbers of every song of a title that is not
// unique.
std::variant<int, std::string> findSong(const SongAreaState& state, const std::string& song);

}  // namespace tonarc::cli
