// tonarc song-in: a Standard MIDI File stored as a song on a disk (MID>>W30).

#include <array>

#include "cli/command.h"
#include "cli/song_support.h"
#include "song/song_jobs.h"
#include "terminal/cp437.h"
#include "song/midi_file_io.h"
#include "song/midi_to_song.h"

namespace tonarc::cli {

namespace {

// Stores a MIDI file as a song and turns the many ways this can end into one message and an exit
// code. The title is settled first, before the disk is opened, so a title that cannot be stored
// costs no disk access. The conversion then runs in one call, with a prompts object that answers
// its question from the --cut flag. Failures return from the switch; a stored song goes on to a
// last check for failed reads and then to the warnings, which leave the exit code at success.
constexpr std::string_view kUsage = R"(
tonarc song-in IMAGE FILE.mid [--title TITLE] [--cut]

Converts the MIDI file into a W-30 song and records it on the disk, as the
MID>>W30 choice of the G command does. The title is the file's name (as G
takes it) unless --title gives one of up to 28 characters. A song longer than
the free song space is refused unless --cut stores as much of it as fits; so
is a song whose estimated length (what the song list keeps, and G checks)
is longer, though the song itself would fit: --cut then stores all of it.
A song holds 16 tracks; tracks of the file beyond them are left out, and
stderr says so.

  tonarc song-in live-set.img intro.mid
  tonarc song-in live-set.img take7.mid --title "TAKE 7" --cut
)";

// Stands in for the user during a conversion: the figures are not shown, and the question whether
// to cut is answered by the flag, so the run never waits. Without --cut the answer is no, which
// comes back to run as Cancelled.
class NoConversionPrompts final : public ConversionPrompts {
 public:
  explicit NoConversionPrompts(bool cut) : cut_(cut) {}
  void showFigures(const SongFigures&, uint32_t) override {}
  bool askCut() override { return cut_; }

 private:
  bool cut_;
};

class SongInCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "song-in", "a MIDI file to a song of a disk", kUsage);
    takeImage(*command);
    command->add_option("FILE", file_, "the MIDI file to convert")->required();
    command->add_option("--title", title_, "the song's title (default: the file's name)");
    command->add_flag("--cut", cut_, "store as much of a song too long for the disk as fits");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    SongTitle title{};
    // Blanks fill the places a shorter title leaves: "TAKE 7" takes 6 of the 28 and is followed by
    // 22 blanks.
    title.fill(' ');
    if (title_) {
      const std::string cp437 = cp437FromUtf8(*title_);
      // Converting back shows whether a character was lost on the way to CP437.
      if (utf8FromCp437(cp437) != *title_) {
        return session.fail(file_, "the title holds a character the disk cannot store");
      }
      // Must come before the copy, which would otherwise write past the end of the fixed array.
      // The size is that of the CP437 bytes, so an accented letter counts once.
      if (cp437.size() > title.size()) {
        return session.fail(file_, "the title is longer than 28 characters");
      }
      std::copy(cp437.begin(), cp437.end(), title.begin());
    } else {
      // Only the last part of the path is used: "sets/intro.mid" hands over "intro.mid". Unlike a
      // title given by option, this one is not refused for characters CP437 lacks.
      title = songTitleFromFileName(cp437FromUtf8(std::filesystem::path(file_).filename().string()));
    }
    auto songDisk = openSongDisk(session, image_, Access::Write);
    if (!songDisk) return kFailed;
    // A borrowed pointer: songDisk owns the disk, and state refers into it too, so songDisk has to
    // outlive both.
    Disk* disk = songDisk->disk.get();
    Volume& volume = disk->volume();
    const SongAreaState& state = songDisk->state;

    NoConversionPrompts prompts(cut_);
    session.note(file_, "reading");
    SongIn in = storeMidiFile(volume, state, file_, title, prompts);
    const MidiToSongResult& result = in.conversion;
    using Kind = MidiToSongResult::Kind;
    // The outer kinds tell how far the work got; Converted means the answer lies in the
    // conversion's own result, taken apart by the inner switch. Messages name the MIDI file or the
    // image, whichever is the cause.
    switch (in.kind) {
      case SongIn::Kind::Stored: break;
      case SongIn::Kind::FileProblem: return session.fail(file_, in.message);
      case SongIn::Kind::Full:
        return session.fail(image_, "the disk holds 14 songs: no room for another");
      case SongIn::Kind::DiskProblem:
        // A read problem noted by the disk is preferred as the reason; when it has none, the
        // outcome describes itself.
        return session.fail(image_, disk->readProblem(in.outcome).value_or(in.outcome.describe()));
      case SongIn::Kind::Converted:
        switch (result.kind) {
          case Kind::Refused:
            return session.fail(file_, result.message);
          case Kind::Cancelled: {
            // Refused on the figure that did not fit: the sectors the song
            // takes, or else the estimate the song list is to keep.
            const std::string free = std::to_string(state.freeSectors());
            // With 100 sectors free, a song of 120 gets the first message. A song of 90 estimated
            // at 110 gets the second, since the song itself would fit and only the estimate is too
            // large.
            if (result.songSectors > state.freeSectors()) {
              return session.fail(image_, "the song takes " + std::to_string(result.songSectors) +
                                              " sectors, the disk has " + free +
                                              " free (--cut stores what fits)");
            }
            return session.fail(
                image_, "the song is estimated at " +
                            std::to_string(result.figures.estimatedLength) +
                            " sectors, more than the " + free + " free, though it takes " +
                            std::to_string(result.songSectors) + " (--cut stores all of it)");
          }
          case Kind::NoRoom:
            return session.fail(image_, "no room for a song: " +
                                            std::to_string(state.freeSectors()) + " sectors free");
          case Kind::NotRecorded:
            return session.fail(image_, result.failure.describe() + ": the song is not recorded");
          case Kind::Stored:
            break;
        }
        break;
    }
    // Asked even after a song was stored: an operation may have carried on with zeros past a
    // failed read, and the command must then fail rather than report success.
    if (auto problem = disk->readProblem()) return session.fail(image_, *problem);
    // The cut flag alone is not enough. A song accepted in spite of its estimate can be written
    // whole, 90 of 90 sectors, and needs no warning; 100 of 120 does.
    if (result.cut && result.sectorsWritten < result.songSectors) {
      session.warn(image_, "song cut to fit the disk: " + std::to_string(result.sectorsWritten) +
                               " of " + std::to_string(result.songSectors) + " sectors written");
    }
    if (result.figures.leftOutTracks > 0) {
      session.warn(file_, "a song holds 16 tracks: the last " +
                              std::to_string(result.figures.leftOutTracks) +
                              " tracks of the file were left out");
    }
    // Held back by -q like the warnings above; the count is kept only for this test and the choice
    // between singular and plural.
    if (const int n = result.figures.skippedSysEx; n > 0) {
      session.warn(file_, n == 1 ? "1 SysEx message with a status byte inside was left out"
                                 : std::to_string(n) +
                                       " SysEx messages with status bytes inside were left out");
    }
    return kSucceeded;
  }

 private:
  std::string file_;
  // Empty when --title is not given, which is what sends run to the file's name.
  std::optional<std::string> title_;
  bool cut_ = false;
};

}  // namespace

std::unique_ptr<Command> makeSongInCommand() { return std::make_unique<SongInCommand>(); }

}  // namespace tonarc::cli
