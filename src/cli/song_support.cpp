#include "cli/song_support.h"

#include <algorithm>

#include "terminal/cp437.h"
#include "volume/disk_layout.h"

namespace tonarc::cli {

std::optional<std::string> requireSongDisk(Disk& disk) {
  Volume& volume = disk.volume();
  if (volume.holdsSoundDisk() || volume.diskType() == DiskType::SongOnly) return std::nullopt;
  return "holds no songs (" + familyModelName(volume.header) + " " +
         diskTypeWords(volume.diskType()) + ")";
}

std::optional<SongDisk> openSongDisk(Session& session, const std::string& image, Access access) {
  auto disk = session.openOrFail(image, access);
  if (!disk) return std::nullopt;
  auto failed = [&](const std::string& why) {
    session.fail(image, why);
    return std::nullopt;
  };
  if (auto problem = disk->identifyFamily()) return failed(*problem);
  if (auto problem = requireSongDisk(*disk)) return failed(*problem);
  Volume& volume = disk->volume();
  auto state = loadSongArea(volume, volume.diskType());
  if (!state) return failed(disk->readProblem().value_or("cannot read the song directory"));
  return SongDisk{std::move(disk), std::move(*state)};
}

std::string songTitleText(const SongTitle& title) {
  std::string cp437;
  for (uint8_t c : title) cp437 += c == 0 ? ' ' : static_cast<char>(c);
  while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
  return utf8FromCp437(cp437);
}

std::variant<int, std::string> findSong(const SongAreaState& state, const std::string& song) {
  const bool number = !song.empty() && song.size() <= 3 &&
                      std::all_of(song.begin(), song.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number) {
    int n = std::stoi(song);
    if (n >= 1 && n <= state.songCount) return n - 1;
    if (state.songCount == 0) return std::string("the disk holds no songs");
    return "no song " + song + ": the disk holds songs 1-" + std::to_string(state.songCount);
  }
  std::string wanted = song;
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  std::vector<int> found;
  for (int i = 0; i < state.songCount; ++i) {
    if (songTitleText(state.songs[i].title) == wanted) found.push_back(i);
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) return "no song is titled \"" + wanted + "\"";
  std::string numbers;
  for (int i : found) numbers += (numbers.empty() ? "" : ", ") + std::to_string(i + 1);
  return "more than one song is titled \"" + wanted + "\" (songs " + numbers +
         "): give its number";
}

}  // namespace tonarc::cli
