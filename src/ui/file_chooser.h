#pragma once
// The working directories below the start directory, and the window that
// picks one file from them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/diskette.h"
#include "ui/ui.h"

namespace tonarc {

namespace masks {
constexpr std::string_view kImages = "D_IMAGES\\*.*";
constexpr std::string_view kWaves = "WAVES\\*.WAV";
constexpr std::string_view kSequences = "SEQUENCE\\*.MID";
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
};

// Lists the files matching the mask in a window whose top-left frame cell is
// TextCursor; nullopt when Esc was pressed. TextAttribute, TextCursor and
// fieldPosition are as before on return.
std::optional<ChosenFile> chooseFile(Ui& ui, const std::filesystem::path& home,
                                     std::string_view mask);

}  // namespace tonarc
