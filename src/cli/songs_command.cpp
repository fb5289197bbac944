// tonarc songs: the songs of a disk and its free song space.

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/song_support.h"
#include "cli/table.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc songs IMAGE [--json]

Lists the songs of a W-30 Sound & Song or Song disk: number, title, the
sectors each takes on the disk and the length the song list gives it (the
estimate made when it was stored, which G shows), and the free song space.

  tonarc songs live-set.img
)";

class SongsCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "songs", "the songs of a disk", kUsage);
    takeImage(*command);
    takeJson(*command, "one JSON object");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    auto songDisk = openSongDisk(session, image_, Access::Read);
    if (!songDisk) return kFailed;
    if (auto problem = songDisk->disk->readProblem()) return session.fail(image_, *problem);
    const SongAreaState& state = songDisk->state;

    if (json_) {
      nlohmann::ordered_json songs = nlohmann::ordered_json::array();
      for (int i = 0; i < state.songCount; ++i) {
        songs.push_back({{"number", i + 1},
                         {"title", songTitleText(state.songs[i].title)},
                         {"sectors", state.takenSectors(i)},
                         {"estimated_sectors", state.songs[i].lengthSectors}});
      }
      nlohmann::ordered_json j = jsonDocument();
      j.update({{"path", image_}, {"free_sectors", state.freeSectors()}, {"songs", songs}});
      session.out() << jsonText(j) << '\n';
      return kSucceeded;
    }
    if (state.songCount > 0) {
      using A = Table::Align;
      Table table({{"song", A::Right}, {"title"}, {"sectors", A::Right}, {"estimated", A::Right}});
      for (int i = 0; i < state.songCount; ++i) {
        table.add({std::to_string(i + 1), songTitleText(state.songs[i].title),
                   std::to_string(state.takenSectors(i)),
                   std::to_string(state.songs[i].lengthSectors)});
      }
      table.print(session.out(), session.outIsTerminal());
    } else {
      session.out() << "no songs\n";
    }
    session.out() << "free song space: " << state.freeSectors() << " sectors\n";
    return kSucceeded;
  }

 private:
};

}  // namespace

std::unique_ptr<Command> makeSongsCommand() { return std::make_unique<SongsCommand>(); }

}  // namespace tonarc::cli
