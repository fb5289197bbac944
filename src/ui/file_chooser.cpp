#include "ui/file_chooser.h"

#include <system_error>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"

namespace tonarc {

namespace {

constexpr int kNameCells = 12;
constexpr int kVisibleRows = 8;
constexpr size_t kMaxFiles = 255;
constexpr uint8_t kWindowAttr = 0x70, kNameAttr = 0x09, kBarAttr = 0x3B;

std::string_view firstComponent(std::string_view mask) { return mask.substr(0, mask.find('\\')); }

std::string_view pattern(std::string_view mask) {
  size_t slash = mask.rfind('\\');
  return slash == std::string_view::npos ? mask : mask.substr(slash + 1);
}

// A name as the 12 cells of its list row: code page 437, and a name too long
// for the row shows its first 11 characters and a "~".
void appendListEntry(std::vector<uint8_t>& list, const std::string& name) {
  std::string shown = fitToCells(cp437FromUtf8(name), kNameCells);
  shown.resize(kNameCells, '\0');
  list.insert(list.end(), shown.begin(), shown.end());
}

}  // namespace

std::string setUpWorkingDirectories(const std::filesystem::path& home, Diskette& diskette) {
  diskette.reset();
  std::string problem;
  for (std::string_view mask : {masks::kImages, masks::kWaves, masks::kSequences}) {
    const std::filesystem::path dir = workingDirectory(home, mask);
    std::error_code error;
    std::filesystem::create_directory(dir, error);
    std::error_code ignored;
    std::string why = error ? error.message() : std::string();
    if (!std::filesystem::is_directory(dir, ignored) && std::filesystem::exists(dir, ignored)) {
      why = "a file of that name is in the way";
    }
    if (!why.empty() && problem.empty()) {
      problem = "Cannot create the folder " + dir.filename().string() + ": " + why;
    }
  }
  return problem;
}

std::filesystem::path workingDirectory(const std::filesystem::path& home, std::string_view mask) {
  return home / std::filesystem::path(std::string(firstComponent(mask)));
}

std::optional<ChosenFile> chooseFile(Ui& ui, const std::filesystem::path& home,
                                     std::string_view mask) {
  Video& video = ui.video;
  const uint8_t savedAttr = video.attribute;
  const uint16_t savedCursor = video.cursor;
  const uint16_t savedField = video.fieldPosition;
  auto restore = [&] {
    video.attribute = savedAttr;
    video.cursor = savedCursor;
    video.fieldPosition = savedField;
  };

  const std::filesystem::path dir = workingDirectory(home, mask);
  std::vector<std::string> names = findFiles(dir, pattern(mask));
  if (names.size() > kMaxFiles) names.resize(kMaxFiles);
  std::vector<uint8_t> list;
  for (const std::string& name : names) appendListEntry(list, name);
  const int count = static_cast<int>(names.size());

  video.attribute = kWindowAttr;
  const uint16_t frame = video.cursor;
  video.openWindow(kNameCells + 2, kVisibleRows);
  const uint16_t firstName = static_cast<uint16_t>(video.cursor + 1);

  int top = 0;
  auto printRows = [&] {
    video.attribute = kNameAttr;
    video.cursor = firstName;
    auto rest = std::span<const uint8_t>(list).subspan(static_cast<size_t>(top) * kNameCells);
    // Rows past the last name print as blanks, so nothing of an earlier list stays.
    video.printNameList(rest, kVisibleRows);
  };
  printRows();

  video.attribute = kWindowAttr;
  video.cursor = static_cast<uint16_t>(frame + 1);
  video.printString(cp437FromUtf8("╣Choose file!╠"));

  // fieldPosition counts its column from 1.
  video.fieldPosition = static_cast<uint16_t>(firstName + 1);
  video.fillAttributes(video.fieldPosition, kNameCells, kBarAttr);
  int selected = 0;

  for (;;) {
    uint8_t key = ui.readKey();
    if (key == keys::kEsc) {
      video.closeWindow();
      restore();
      return std::nullopt;
    }
    if (key == keys::kEnter) {
      if (count == 0) continue;  // no file to return
      video.closeWindow();
      restore();
      const std::string& name = names[static_cast<size_t>(selected)];
      return ChosenFile{dir / name, name};
    }
    if (key != 0) continue;
    uint8_t scanCode = ui.readKey();
    const int barRow = rowOf(video.fieldPosition) - rowOf(firstName);
    if (scanCode == scan::kUp) {
      if (selected == 0) continue;
      video.fillAttributes(video.fieldPosition, kNameCells, kNameAttr);
      if (barRow == 0) {
        --top;
        printRows();
      } else {
        video.fieldPosition = static_cast<uint16_t>(video.fieldPosition - 0x100);
      }
      --selected;
      video.fillAttributes(video.fieldPosition, kNameCells, kBarAttr);
    } else if (scanCode == scan::kDown) {
      if (selected >= count - 1) continue;
      video.fillAttributes(video.fieldPosition, kNameCells, kNameAttr);
      if (barRow == kVisibleRows - 1) {
        ++top;
        printRows();
      } else {
        video.fieldPosition = static_cast<uint16_t>(video.fieldPosition + 0x100);
      }
      ++selected;
      video.fillAttributes(video.fieldPosition, kNameCells, kBarAttr);
    }
  }
}

}  // namespace tonarc
