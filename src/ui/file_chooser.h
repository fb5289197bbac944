#pragma once
// The working directories below the start directory, and the window that
// picks one file from them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/diskette.h"
#include "media/files.h"
#include "ui/ui.h"

namespace tonarc {

namespace masks {
constexpr std::string_view kImages = "D_IMAGES\\*.*";
// Every extension of the sound files the import reads.
constexpr std::string_view kWaves =
    "WAVES\\*.WAV;*.WAVE;*.BWF;*.RF64;*.W64;*.AIF;*.AIFF;*.AIFC;*.FLAC;*.OGG;*.OGA;*.OPUS;"
    "*.MP3;*.CAF;*.AU;*.SND";
constexpr std::string_view kSequences = "SEQUENCE\\*.MID";
// The patch view's own: a folder for each patch written as an instrument,
// made when the first is; and what a patch is built from.
constexpr std::string_view kInstruments = "INSTRUMENTS\\*.SFZ";
constexpr std::string_view kPatchSources =
    "WAVES\\*.WAV;*.WAVE;*.BWF;*.RF64;*.W64;*.AIF;*.AIFF;*.AIFC;*.FLAC;*.OGG;*.OGA;*.OPUS;"
    "*.MP3;*.CAF;*.AU;*.SND;*.SFZ";
}  // namespace masks

// Resets the floppy system and creates D_IMAGES, WAVES and SEQUENCE below
// home where they are missing. Empty when all three are there; else what
// went wrong with the first that is not, in words for the status line.
std::string setUpWorkingDirectories(const std::filesystem::path& home, Diskette& diskette);

// The directory of a mask's first component, below home.
std::filesystem::path workingDirectory(const std::filesystem::path& home, std::string_view mask);

struct ChosenFile {
  std::filesystem::path path;  // full path of the chosen file
  std::string name;            // its name, whole, as the directory holds it
  bool offer = false;          // the entry before the files was chosen: no path, no name
};

// The files of a working directory that match a mask, searched once: a
// command that opens the chooser several times (Ins, once per file it
// takes) offers the same list each time rather than search again.
struct FileList {
  std::filesystem::path dir;
  std::vector<std::string> names;
};
FileList listFiles(const std::filesystem::path& home, std::string_view mask);
// The same from a scan of the mask's folder made already.
FileList listFiles(const FolderScan& folder, std::string_view mask);

// What Space does in the chooser: the highlighted file heard before it is
// chosen. The chooser only says which; the caller plays it.
class FilePreview {
 public:
  virtual ~FilePreview() = default;
  // The highlighted file, to be heard from now on.
  virtual void preview(const std::filesystem::path& file) = 0;
  // Any key silences it; true when something was still heard.
  virtual bool stop() = 0;
};

// Lists the files matching the mask in a window whose top-left frame cell is
// TextCursor; nullopt when Esc was pressed. The window is as wide as the
// longest name, from 12 cells up to the screen's right edge; a name longer
// than that keeps its start and its end. An `offer` (code page 437, "<new
// image>") stands after the files, for something that is no file yet.
// Up, Down, PgUp, PgDn, Home and End move the bar; letters typed jump to the
// first name that starts with them. The bar starts on the file named
// startAt when the list holds it, else on the first.
// TextAttribute, TextCursor and fieldPosition are as before on return.
std::optional<ChosenFile> chooseFile(Ui& ui, const std::filesystem::path& home,
                                     std::string_view mask, std::string_view offer = {},
                                     std::string_view startAt = {});
// The same over files already listed; Space previews the highlighted file
// where a preview is given.
std::optional<ChosenFile> chooseFile(Ui& ui, const FileList& files, std::string_view offer = {},
                                     std::string_view startAt = {}, FilePreview* preview = nullptr);

}  // namespace tonarc
