#include "ui/file_chooser.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "terminal/cp437.h"
#include "media/files.h"

namespace tonarc {

namespace {

constexpr int kMinNameCells = 12;
constexpr int kVisibleRows = 8;
constexpr size_t kMaxFiles = 255;
constexpr uint8_t kWindowAttr = 0x70, kNameAttr = 0x09, kBarAttr = 0x3B;

std::string_view firstComponent(std::string_view mask) { return mask.substr(0, mask.find('\\')); }

std::string_view pattern(std::string_view mask) {
  size_t slash = mask.rfind('\\');
  return slash == std::string_view::npos ? mask : mask.substr(slash + 1);
}

// A name as the cells of its list row, code page 437, shortened around a
// "~" so that names alike but for their ends stay apart.
void appendListEntry(std::vector<uint8_t>& list, const std::string& cp437, int cells) {
  std::string shown = fitToCells(cp437, static_cast<size_t>(cells), Shortening::KeepBothEnds);
  shown.resize(static_cast<size_t>(cells), '\0');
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

FileList listFiles(const std::filesystem::path& home, std::string_view mask) {
  FileList files{workingDirectory(home, mask), {}};
  files.names = findFiles(files.dir, pattern(mask));
  if (files.names.size() > kMaxFiles) files.names.resize(kMaxFiles);
  return files;
}

FileList listFiles(const FolderScan& folder, std::string_view mask) {
  return {folder.dir(), folder.matching(pattern(mask), kMaxFiles)};
}

std::optional<ChosenFile> chooseFile(Ui& ui, const std::filesystem::path& home,
                                     std::string_view mask, std::string_view offer,
                                     std::string_view startAt) {
  return chooseFile(ui, listFiles(home, mask), offer, startAt);
}

std::optional<ChosenFile> chooseFile(Ui& ui, const FileList& files, std::string_view offer,
                                     std::string_view startAt, FilePreview* preview) {
  Video& video = ui.video;
  const uint8_t savedAttr = video.attribute;
  const uint16_t savedCursor = video.cursor;
  const uint16_t savedField = video.fieldPosition;
  auto restore = [&] {
    video.attribute = savedAttr;
    video.cursor = savedCursor;
    video.fieldPosition = savedField;
  };

  const std::vector<std::string>& names = files.names;
  std::vector<std::string> shown;
  for (const std::string& name : names) shown.push_back(cp437FromUtf8(name));
  if (!offer.empty()) shown.emplace_back(offer);
  const int count = static_cast<int>(shown.size());

  // A blank either side of the names, and the frame, up to the screen's edge.
  const uint16_t frame = video.cursor;
  const int room = std::max(kMinNameCells, kScreenCols - colOf(frame) - 4);
  int nameCells = kMinNameCells;
  for (const std::string& name : shown)
    nameCells = std::max(nameCells, static_cast<int>(name.size()));
  nameCells = std::min(nameCells, room);
  std::vector<uint8_t> list;
  for (const std::string& name : shown) appendListEntry(list, name, nameCells);

  video.attribute = kWindowAttr;
  video.openWindow(nameCells + 2, kVisibleRows);
  const uint16_t firstName = static_cast<uint16_t>(video.cursor + 1);

  int top = 0;
  auto printRows = [&] {
    video.attribute = kNameAttr;
    video.cursor = firstName;
    auto rest = std::span<const uint8_t>(list).subspan(static_cast<size_t>(top) * nameCells);
    // Rows past the last name print as blanks, so nothing of an earlier list stays.
    video.printNameList(rest, kVisibleRows, nameCells);
  };
  printRows();

  video.attribute = kWindowAttr;
  video.cursor = static_cast<uint16_t>(frame + 1);
  video.printString(cp437FromUtf8("╣Choose file!╠"));
  if (count == 0) {
    // An empty window alone leaves the user guessing where the files go.
    ui.say(cp437FromUtf8("No file to choose in " + files.dir.filename().string() +
                         "/, below the start folder: Esc goes back"));
    ui.setStatusTransient(true);
  }

  // fieldPosition counts its column from 1.
  video.fieldPosition = static_cast<uint16_t>(firstName + 1);
  video.fillAttributes(video.fieldPosition, nameCells, kBarAttr);
  int selected = 0;

  // The bar onto entry `target`, the list scrolled only as far as it takes
  // to show it.
  auto moveTo = [&](int target) {
    target = std::clamp(target, 0, std::max(count - 1, 0));
    if (target == selected) return;
    video.fillAttributes(video.fieldPosition, nameCells, kNameAttr);
    const int newTop = target < top                   ? target
                       : target >= top + kVisibleRows ? target - kVisibleRows + 1
                                                      : top;
    selected = target;
    if (newTop != top) {
      top = newTop;
      printRows();
    }
    video.fieldPosition = static_cast<uint16_t>(firstName + 1 + 0x100 * (selected - top));
    video.fillAttributes(video.fieldPosition, nameCells, kBarAttr);
  };
  auto startsWith = [](std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(name[i])) !=
          std::tolower(static_cast<unsigned char>(prefix[i])))
        return false;
    }
    return true;
  };
  // The first file whose name starts with `prefix`, in any case; -1 if none.
  auto firstStarting = [&](std::string_view prefix) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (startsWith(shown[i], prefix)) return static_cast<int>(i);
    }
    return -1;
  };

  // A command that picks several files in a row starts each pick where the
  // last one was.
  if (!startAt.empty()) {
    auto found = std::find(names.begin(), names.end(), startAt);
    if (found != names.end()) moveTo(static_cast<int>(found - names.begin()));
  }

  // Letters typed one after another jump to the first name they start; a
  // letter that no name continues starts a new search from itself.
  std::string typedAhead;
  for (;;) {
    uint8_t key = ui.readKey();
    // Any key silences a preview; Space then only stops it.
    if (preview && preview->stop() && key == ' ') continue;
    if (key == ' ' && preview && selected < static_cast<int>(names.size())) {
      preview->preview(files.dir / names[static_cast<size_t>(selected)]);
      continue;
    }
    if (key == keys::kEsc) {
      video.closeWindow();
      restore();
      return std::nullopt;
    }
    if (key == keys::kEnter) {
      if (count == 0) continue;  // no file to return
      video.closeWindow();
      restore();
      if (selected == static_cast<int>(names.size())) return ChosenFile{{}, {}, true};
      const std::string& name = names[static_cast<size_t>(selected)];
      return ChosenFile{files.dir / name, name};
    }
    if (key > 0x20 && key != 0x7F && key != 0xFF) {
      typedAhead.push_back(static_cast<char>(key));
      int found = firstStarting(typedAhead);
      if (found < 0) {
        typedAhead.assign(1, static_cast<char>(key));
        found = firstStarting(typedAhead);
      }
      if (found >= 0) moveTo(found);
      continue;
    }
    if (key != 0) continue;
    typedAhead.clear();
    const uint8_t scanCode = ui.readKey();
    switch (scanCode) {
      case scan::kUp: moveTo(selected - 1); break;
      case scan::kDown: moveTo(selected + 1); break;
      case scan::kPgUp: moveTo(selected - kVisibleRows); break;
      case scan::kPgDn: moveTo(selected + kVisibleRows); break;
      case scan::kHome: moveTo(0); break;
      case scan::kEnd: moveTo(count - 1); break;
      default: break;
    }
  }
}

}  // namespace tonarc
