// tonarc song-out: one song of a disk as a Standard MIDI File (W30>>MID).

#include "cli/command.h"
#include "cli/output_file.h"
#include "cli/song_support.h"
#include "song/song_jobs.h"
#include "song/song_to_midi.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc song-out IMAGE SONG FILE.mid|- [--force]

Writes the song as the W30>>MID choice of the G command writes it: a format 1
MIDI file at 96 ticks per quarter note. SONG is the song's number as 'tonarc
songs' lists it, or its title (trailing blanks ignored, case counts). An
existing FILE is replaced only with --force; FILE '-' is standard output.

  tonarc song-out live-set.img 3 intro.mid
  tonarc song-out live-set.img "INTRO   .MID" intro.mid --force
)";

class SongOutCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "song-out", "a song of a disk to a MIDI file", kUsage);
    takeImage(*command);
    command->add_option("SONG", song_, "song number or title")->required();
    command->add_option("FILE", file_, "the MIDI file to write, or - for standard output")
        ->required();
    takeForce(*command, "replace an existing FILE");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    auto songDisk = openSongDisk(session, image_, Access::Read);
    if (!songDisk) return kFailed;
    Disk* disk = songDisk->disk.get();
    Volume& volume = disk->volume();
    const bool toOut = file_ == "-";
    if (!toOut && volume.source().isFile(file_)) {
      return session.fail(file_, "FILE is the image being read");
    }
    const SongAreaState& state = songDisk->state;
    auto found = findSong(state, song_);
    if (auto* error = std::get_if<std::string>(&found)) return session.fail(image_, *error);
    std::optional<SongOut> song = songAsMidiFile(volume, std::get<int>(found));
    // A sector that could not be read would come out as no song data at all.
    if (auto problem = disk->readProblem()) return session.fail(image_, *problem);
    if (!song) return session.fail(image_, "cannot read the song");
    if (toOut) {
      // A write that fails is said where every command's output is flushed.
      session.out().write(reinterpret_cast<const char*>(song->bytes.data()),
                          static_cast<std::streamsize>(song->bytes.size()));
      return kSucceeded;
    }
    if (auto error = writeOutputFile(file_, song->bytes, overwrite())) {
      return session.fail(file_, *error);
    }
    session.note(file_, "written");
    return kSucceeded;
  }

 private:
  std::string song_;
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> makeSongOutCommand() { return std::make_unique<SongOutCommand>(); }

}  // namespace tonarc::cli
