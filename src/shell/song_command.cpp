// G, the song exchange: the disk's songs and free song space in the
// SongListWindow, MID>>W30 from a file in SEQUENCE, W30>>MID into SEQUENCE.
// The window stays up for more conversions; one Esc, at the choice or at
// the song bar, goes back to the panels, as the window's lower frame says.

#include <fstream>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "media/safe_file.h"
#include "shell/commands.h"
#include "song/midi_file_io.h"
#include "song/midi_to_song.h"
#include "song/song_jobs.h"
#include "song/song_area.h"
#include "song/song_to_midi.h"
#include "tones/free_name.h"
#include "ui/dialogs.h"
#include "ui/file_chooser.h"

namespace tonarc {

namespace {

constexpr int kFirstSongRow = 3;
constexpr int kListInnerCols = 38;

// The ConversionInfoWindow and the Cut|Cancel question.
class ConversionInfoWindow : public ConversionPrompts {
 public:
  ConversionInfoWindow(Ui& ui, std::string fileName) : ui_(ui), fileName_(std::move(fileName)) {}
  ~ConversionInfoWindow() override { close(); }
  ConversionInfoWindow(const ConversionInfoWindow&) = delete;
  ConversionInfoWindow& operator=(const ConversionInfoWindow&) = delete;

  void showFigures(const SongFigures& figures, uint32_t freeSectors) override {
    Video& video = ui_.video;
    const uint16_t savedCursor = video.cursor;
    video.openWindow(at(5, 48), 27, 4, Colour::Info, "Song Info");
    open_ = true;
    auto text = [&](int row, int col, std::string_view s) {
      video.print(at(row, col), s, Colour::Info);
    };
    auto number = [&](int row, int col, uint64_t value, int width) {
      video.printNumber(at(row, col), static_cast<uint32_t>(std::min<uint64_t>(value, 999999)),
                        width, Colour::Info);
    };
    text(6, 50, "Filename:" + fitToCells(cp437FromUtf8(fileName_), 17));
    text(7, 50, "Free space on disk:");
    number(7, 69, freeSectors, 6);
    text(8, 50, "Estimated lenght:");
    number(8, 69, figures.estimatedLength, 6);
    text(9, 50, "Tracks:");
    number(9, 57, static_cast<uint64_t>(figures.tracks), 2);
    text(9, 61, " Events:");
    number(9, 69, figures.events, 6);
    video.cursor = savedCursor;
    ui_.present();
  }

  bool askCut() override { return ask(ui_, Choice::CutOrCancelMidi) == Answer::Left; }

  void close() {
    if (open_) ui_.video.closeWindow();
    open_ = false;
  }

 private:
  Ui& ui_;
  std::string fileName_;
  bool open_ = false;
};

class SongCommand {
 public:
  SongCommand(const CommandContext& context, Volume& volume)
      : context_(context), ui_(context.ui), video_(ui_.video), drive_(volume) {}

  void run() {
    video_.openWindow(at(2, 39), kListInnerCols, 15, Colour::Window, "Song Info");
    // The figure goes into the title's blanks.
    video_.frameTitle(at(2, 58), "Free space:    ");
    video_.frameTitle(at(18, 41), "Esc: back to the panels");

    for (;;) {
      auto state = loadSongArea(drive_, drive_.diskType());
      if (!state) break;
      showSongs(*state);
      const Answer choice = ask(ui_, Choice::MidOrW30);
      if (choice == Answer::Left) {
        if (!midiToSong(*state)) break;
      } else if (choice == Answer::Right) {
        if (state->songCount > 0 && !convertSongToMidi(*state)) break;
      } else {
        break;
      }
    }
    video_.closeWindow();
  }

 private:
  void showSongs(const SongAreaState& state) {
    video_.printNumber(at(2, 71), state.freeSectors(), 4, Colour::Window);
    for (int i = 0; i < songarea::kMaxSongs; ++i) {
      video_.repeatChar(at(kFirstSongRow + i, 40), ' ', kListInnerCols, Colour::Window);
      if (i >= state.songCount) continue;
      const SongListEntry& song = state.songs[i];
      // Every byte shows, a NUL as a blank, so a title never ends early.
      std::string title;
      for (uint8_t c : song.title) title += c == 0 ? ' ' : static_cast<char>(c);
      video_.print(at(kFirstSongRow + i, 41), title, Colour::Field);
      video_.printNumber(at(kFirstSongRow + i, 71), song.lengthSectors, 4, Colour::Field);
    }
  }

  void showStatus(const std::string& cp437) { ui_.say(cp437); }

  // A song that did not reach the disk: said at once, naming it, and none of
  // its writes left for the end of the command to put on the disk (and to
  // report there without the name). False: the command ends.
  bool songFailed(const std::string& fileName, const std::string& why) {
    drive_.discard();
    ui_.showStatus(cp437FromUtf8(fileName + ": " + why), Colour::Error);
    ui_.present();
    return false;
  }

  // False when the command ends: the user stopped or the file was refused.
  bool midiToSong(const SongAreaState& state) {
    if (state.full()) {
      showStatus("The disk holds 14 songs: there is no room for another!");
      return false;
    }
    const uint16_t savedCursor = video_.cursor;
    // The chooser gives the colour back as it found it.
    video_.cursor = at(5, 1);
    auto chosen = chooseFile(ui_, context_.home, masks::kSequences, {}, lastPick_);
    video_.cursor = savedCursor;
    if (!chosen) return false;
    lastPick_ = chosen->name;

    const SongTitle title = songTitleFromFileName(cp437FromUtf8(chosen->name));
    ConversionInfoWindow info(ui_, chosen->name);
    SongIn in = storeMidiFile(drive_, state, chosen->path, title, info);
    info.close();
    const MidiToSongResult& result = in.conversion;
    switch (in.kind) {
      case SongIn::Kind::Stored: break;
      case SongIn::Kind::FileProblem:
        showStatus(cp437FromUtf8(chosen->name + ": " + in.message));
        return false;
      case SongIn::Kind::Full:
        showStatus("The disk holds 14 songs: there is no room for another!");
        return false;
      case SongIn::Kind::DiskProblem:
        return songFailed(chosen->name, "Error! " + in.outcome.describe());
      case SongIn::Kind::Converted:
        if (result.kind == MidiToSongResult::Kind::Cancelled) return false;
        if (result.kind == MidiToSongResult::Kind::NotRecorded) {
          return songFailed(chosen->name, result.message);
        }
        showStatus(cp437FromUtf8(result.message));
        return false;
    }
    // Whatever of the file did not go into the song is said, both at once.
    // The estimate can ask for a cut that a song of fewer sectors never needs.
    const bool cutShort = result.cut && result.sectorsWritten < result.songSectors;
    const std::string leftOut = std::to_string(result.figures.leftOutTracks);
    const std::string cut = std::to_string(result.sectorsWritten) + " of " +
                            std::to_string(result.songSectors) + " sectors written";
    if (cutShort && result.figures.leftOutTracks > 0) {
      showStatus("Song cut to fit the disk: " + cut + "; the last " + leftOut +
                 " tracks left out!");
    } else if (result.figures.leftOutTracks > 0) {
      showStatus("A song holds 16 tracks: the last " + leftOut +
                 " tracks of the file were left out!");
    } else if (cutShort) {
      showStatus("Song cut to fit the disk: " + cut + "!");
    } else if (result.figures.skippedSysEx > 0) {
      showStatus(cp437FromUtf8(result.message));
    }
    return true;
  }

  // W30>>MID: the highlight bar picks a song, Enter writes it, Esc ends the
  // command (false).
  bool convertSongToMidi(const SongAreaState& state) {
    int row = kFirstSongRow;
    const int lastRow = kFirstSongRow + state.songCount - 1;
    auto paint = [&](Colour colour) { video_.fillAttributes(at(row, 41), kListInnerCols, colour); };
    paint(Colour::ListBar);
    for (;;) {
      uint8_t key = ui_.readKey();
      if (key == keys::kEsc) {
        paint(Colour::Field);
        return false;
      }
      if (key == keys::kEnter) {
        writeMidiFile(row - kFirstSongRow);
        continue;
      }
      if (key != 0) continue;
      uint8_t scanCode = ui_.readKey();
      int next = scanCode == scan::kUp ? row - 1 : scanCode == scan::kDown ? row + 1 : row;
      if (next < kFirstSongRow || next > lastRow || next == row) continue;
      paint(Colour::Field);
      row = next;
      paint(Colour::ListBar);
    }
  }

  // Into SEQUENCE, where MID>>W30 looks for files; a file of the name there
  // is asked about.
  void writeMidiFile(int index) {
    std::optional<SongOut> song = songAsMidiFile(drive_, index);
    if (!song) return;
    const std::filesystem::path folder = workingDirectory(context_.home, masks::kSequences);
    std::filesystem::path path = folder / song->fileName;
    if (nameTaken(path)) {
      switch (context_.askOverwrite(path)) {
        case OverwriteChoice::Replace:
          break;
        case OverwriteChoice::Keep:
          ui_.say(Message::UserAbort);
          return;
        case OverwriteChoice::NewName: {
          const std::string extension = path.extension().string();
          std::optional<std::string> other =
              freeNumberedName(folder, path.stem().string(), {extension});
          if (!other) {
            return ui_.showStatus(context_.shownPath(path) + ": " + noFreeNameReason(),
                                  Colour::Error);
          }
          path = folder / (*other + extension);
          break;
        }
      }
    }
    if (std::optional<std::string> reason = saveFile(path, song->bytes)) {
      return ui_.showStatus(
          "Cannot write " + context_.shownPath(path) + ": " + cp437FromUtf8(*reason),
          Colour::Error);
    }
    ui_.showStatus("Wrote " + context_.shownPath(path));
  }

  const CommandContext& context_;
  Ui& ui_;
  Video& video_;
  Volume& drive_;
  std::string lastPick_;  // the file the last pick took, where the next starts
};

}  // namespace

Reactions convertSong(CommandContext& context) {
  Panel& drive = context.drives.active();
  const bool songDisk = drive.volume && drive.volume->identified() &&
                        (drive.holdsSoundDisk() || drive.volume->diskType() == DiskType::SongOnly);
  if (!songDisk) {
    // A disk of the family that holds no songs is passed over as before.
    if (!drive.volume || !drive.foreign.empty()) {
      return StatusLine::fitted(whyNoSoundDisk(drive), Colour::Error);
    }
    return {};
  }
  SongCommand(context, *drive.volume).run();
  return {};
}

}  // namespace tonarc
