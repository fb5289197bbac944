#include "tones/stick.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "media/hfe_file.h"
#include "media/memory_image.h"
#include "media/safe_file.h"
#include "tones/emulator_config.h"
#include "volume/format_volume.h"
#include "volume/volume.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotFamily =
    "not a W-30-family disk: its header names no W-30, S-550, S-500, S-330, S-50 or S-10";

std::string reason(int error) { return std::strerror(error); }

std::string extensionOf(ImageFormat format) { return format == ImageFormat::Hfe ? ".hfe" : ".img"; }

// A name's stem: all before its last dot (a name without one is all stem).
std::string_view stemOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The bytes of a whole file, read through ops.
std::variant<std::vector<uint8_t>, std::string> readFileBytes(const fs::path& path, FileOps& ops) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return reason(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return reason(error);
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
  const FileOps::Transfer got = ops.readFully(fd, bytes, 0);
  ::close(fd);
  if (got.error != 0) return reason(got.error);
  bytes.resize(got.bytes);
  return bytes;
}

struct Unreadable {
  bool notFamily = false;
  std::string message;
};

// What catalogue reads of a disk: the header, then, of a Sound & Song disk,
// the memo and the tone area.
std::variant<StickDisk, Unreadable> describeDisk(Volume& volume) {
  SectorOutcome header = volume.identify();
  if (!header.done()) return Unreadable{false, header.describe()};
  if (!volume.identified()) return Unreadable{false, header.describe()};
  StickDisk disk;
  disk.header = volume.header;
  if (!isFamilyHeader(volume.header)) return Unreadable{true, std::string(kNotFamily)};
  disk.diskType = volume.diskType();
  disk.soundDisk = volume.holdsSoundDisk();
  if (!disk.soundDisk) return disk;
  if (SectorOutcome memo = volume.readMemo(); !memo.done())
    return Unreadable{false, memo.describe()};
  if (SectorOutcome areas = volume.readToneAreas(); !areas.done()) {
    return Unreadable{false, areas.describe()};
  }
  disk.memo = volume.memoLines();
  ToneListing listing = listTones(volume);
  disk.memory = listing.memory;
  disk.tones = std::move(listing.tones);
  return disk;
}

// An image given to the run, read whole.
struct Loaded {
  ImageFormat format = ImageFormat::Raw;
  std::vector<uint8_t> fileBytes;  // the file as it is
  std::vector<uint8_t> raw;        // its 1440 sectors
  std::vector<int> badSectors;     // of an HFE image: missing or failing their CRC
};

// The image at path, opened for reading as every reader opens one (shared,
// and refused while it holds a change to put back).
std::variant<Loaded, std::string> loadImage(const fs::path& path, const ImageOpener& open,
                                            FileOps& ops) {
  auto opened = open(path, Access::Read);
  if (auto* error = std::get_if<OpenError>(&opened)) return error->message;
  BlockSource& source = *std::get<std::unique_ptr<BlockSource>>(opened);
  if (source.medium() == BlockSource::Medium::Removable) {
    return std::string("not an image file (read makes an image of a floppy)");
  }
  Loaded loaded;
  if (source.recordsSectorDefects()) {
    // Copied as it is, so read as a file; the sectors come from decoding it.
    auto bytes = readFileBytes(path, ops);
    if (auto* error = std::get_if<std::string>(&bytes)) return *error;
    loaded.format = ImageFormat::Hfe;
    loaded.fileBytes = std::move(std::get<std::vector<uint8_t>>(bytes));
    auto decoded = rawFromHfe(loaded.fileBytes);
    if (auto* error = std::get_if<std::string>(&decoded)) return *error;
    auto& disk = std::get<RawFromHfe>(decoded);
    loaded.raw = std::move(disk.image);
    loaded.badSectors = std::move(disk.badSectors);
  } else {
    loaded.raw.resize(kDiskBytes);
    BlockStatus read = source.read(0, kDiskSectors, loaded.raw);
    if (!read.ok()) {
      return SectorOutcome(SectorOutcome::Failed, read.sector, read.bios, read.error).describe();
    }
    loaded.fileBytes = loaded.raw;
  }
  if (!isFamilyHeader(std::span<const uint8_t, kSectorBytes>(loaded.raw.data(), kSectorBytes))) {
    return std::string(kNotFamily);
  }
  return loaded;
}

std::string badSectorWords(const std::vector<int>& sectors) {
  const size_t n = sectors.size();
  return (n == 1 ? "1 sector is" : std::to_string(n) + " sectors are") +
         std::string(" missing or damaged (the first: sector ") + std::to_string(sectors.front()) +
         ")";
}

// The bytes of the file an image becomes.
std::variant<std::vector<uint8_t>, std::string> fileBytesAs(const Loaded& loaded,
                                                            ImageFormat format) {
  if (format == loaded.format) return loaded.fileBytes;
  return imageFileBytes(format, loaded.raw);
}

// One file of the run, as planned.
struct Planned {
  StickFile file;
  std::string stem;                // before the names are given: what it is named after
  std::vector<int> badSectors;     // kept as read (keepBadSectors)
  std::vector<fs::path> replaces;  // files of the same name the new one takes the place of
};

// The names in a folder, hidden ones left out.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name.front() != '.') names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "BASE-N", BASE cut so that the whole stays within the longest stem.
std::string numbered(const std::string& base, int number, size_t longest) {
  const std::string suffix = "-" + std::to_string(number);
  std::string cut = base.substr(0, longest > suffix.size() ? longest - suffix.size() : 0);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut + suffix;
}

class StickRun {
 public:
  StickRun(const StickRequest& request, const ImageOpener& open, FileOps& ops,
           StickIndexFormat& format, StickProgress& progress)
      : request_(request), open_(open), ops_(ops), format_(format), progress_(progress) {}

  StickReport run() {
    std::error_code ec;
    const fs::file_status folder = fs::status(request_.folder, ec);
    if (!fs::is_directory(folder)) {
      if (folder.type() == fs::file_type::not_found) return refused(request_.folder, "no such folder");
      if (ec) return refused(request_.folder, "cannot read: " + ec.message());
      return refused(request_.folder, "not a folder");
    }
    if (request_.naming == StickNaming::Indexed) {
      if (auto problem = slotPrefixProblem(request_.prefix)) {
        return refused(request_.folder, *problem);
      }
    }
    existing_ = namesIn(request_.folder);
    planImages();
    if (problems()) return refused();
    if (request_.naming == StickNaming::Indexed) {
      nameSlots();
    } else {
      nameByContent();
    }
    if (problems()) return refused();
    checkReplaced();
    if (problems()) return refused();

    writeFiles();
    if (!report_.written.empty() || plan_.empty()) finishStick();
    ops_.syncDirectory(request_.folder);
    report_.status = problems() ? StickReport::Status::Failed : StickReport::Status::Done;
    return std::move(report_);
  }

 private:
  bool problems() const { return !report_.problems.empty(); }
  void problem(const fs::path& subject, std::string why,
               StickProblem::Kind kind = StickProblem::Kind::Other) {
    report_.problems.push_back({subject, std::move(why), kind});
  }
  StickReport refused(const fs::path& subject, std::string why) {
    problem(subject, std::move(why));
    return refused();
  }
  StickReport refused() {
    report_.status = StickReport::Status::Refused;
    return std::move(report_);
  }

  ImageFormat formatFor(ImageFormat given) const {
    if (request_.format == StickFormat::Raw) return ImageFormat::Raw;
    if (request_.format == StickFormat::Hfe) return ImageFormat::Hfe;
    return given;
  }

  // Every image read, checked and named after what it holds.
  void planImages() {
    constexpr size_t kLongestStem = kLongestStickName - 4;  // ".img"
    for (const fs::path& image : request_.images) {
      auto loaded = loadImage(image, open_, ops_);
      if (auto* error = std::get_if<std::string>(&loaded)) {
        problem(image, *error);
        continue;
      }
      const Loaded& disk = std::get<Loaded>(loaded);
      Planned planned;
      planned.file.source = image;
      planned.file.format = formatFor(disk.format);
      if (planned.file.format != disk.format && !disk.badSectors.empty()) {
        if (!request_.keepBadSectors) {
          problem(image,
                  badSectorWords(disk.badSectors) + ": it cannot be made a raw image as it is",
                  StickProblem::Kind::BadSectors);
          continue;
        }
        planned.badSectors = disk.badSectors;
      }
      if (request_.naming == StickNaming::ByContent) {
        NoPrompts prompts;
        Volume volume(std::make_unique<MemoryImage>(disk.raw), prompts);
        auto described = describeDisk(volume);
        if (auto* facts = std::get_if<StickDisk>(&described)) {
          std::vector<std::string> names;
          for (const ToneEntry& tone : facts->tones) names.push_back(tone.name);
          planned.stem = contentStem(facts->soundDisk, facts->memo, names, kLongestStem);
        }
        if (planned.stem.empty()) planned.stem = safeStickStem(image.stem().string(), kLongestStem);
        if (planned.stem.empty()) planned.stem = "disk";
      }
      plan_.push_back(std::move(planned));
    }
    for (int k = 0; k < request_.blanks; ++k) {
      Planned planned;
      planned.file.format =
          request_.format == StickFormat::Hfe ? ImageFormat::Hfe : ImageFormat::Raw;
      planned.stem = "blank";
      plan_.push_back(std::move(planned));
    }
  }

  // The files a new one of this stem takes the place of.
  template <typename Same>
  std::vector<std::string> takenBy(Same&& same) const {
    std::vector<std::string> taken;
    for (const std::string& name : existing_) {
      if (same(name)) taken.push_back(name);
    }
    return taken;
  }

  void takePlaceOf(Planned& planned, const std::vector<std::string>& taken) {
    const std::string target = planned.file.file;
    if (taken.empty()) return;
    if (!request_.force) {
      const fs::path first =
          request_.folder /
          (std::find(taken.begin(), taken.end(), target) != taken.end() ? target : taken.front());
      problem(first, "already exists", StickProblem::Kind::Taken);
      return;
    }
    for (const std::string& name : taken) planned.replaces.push_back(request_.folder / name);
  }

  void nameSlots() {
    int first = 0;
    if (request_.append) {
      for (const std::string& name : existing_) {
        if (auto slot = slotOfName(request_.prefix, name)) first = std::max(first, *slot + 1);
      }
    }
    const int last = first + static_cast<int>(plan_.size()) - 1;
    if (last >= kStickSlots) {
      problem(request_.folder, "the slots would run past " +
                                   slotStem(request_.prefix, kStickSlots - 1) + " (" +
                                   std::to_string(plan_.size()) + " images from slot " +
                                   std::to_string(first) + ")");
      return;
    }
    for (size_t k = 0; k < plan_.size(); ++k) {
      Planned& planned = plan_[k];
      const int slot = first + static_cast<int>(k);
      planned.file.slot = slot;
      planned.file.file = slotStem(request_.prefix, slot) + extensionOf(planned.file.format);
      takePlaceOf(planned, takenBy([&](const std::string& name) {
                    return slotOfName(request_.prefix, name) == slot;
                  }));
    }
  }

  void nameByContent() {
    constexpr size_t kLongestStem = kLongestStickName - 4;
    std::vector<std::string> given;  // folded stems named so far
    auto takenHere = [&](const std::string& stem) {
      return std::find(given.begin(), given.end(), foldedName(stem)) != given.end();
    };
    auto sameStem = [&](const std::string& stem) {
      return [&, folded = foldedName(stem)](const std::string& name) {
        return foldedName(stemOf(name)) == folded;
      };
    };
    for (Planned& planned : plan_) {
      std::string stem = planned.stem;
      const bool onStick = !takenBy(sameStem(stem)).empty();
      // A name that is taken here, reserved, or (with --append) on the
      // stick, gets the first number that is free on both.
      if (takenHere(stem) || reservedStickStem(stem) || (onStick && request_.append)) {
        for (int n = 2;; ++n) {
          std::string other = numbered(planned.stem, n, kLongestStem);
          if (!takenHere(other) && takenBy(sameStem(other)).empty() && !reservedStickStem(other)) {
            stem = std::move(other);
            break;
          }
        }
      }
      given.push_back(foldedName(stem));
      planned.file.file = stem + extensionOf(planned.file.format);
      takePlaceOf(planned, takenBy(sameStem(stem)));
    }
  }

  // A file replaced must be one: not a folder, not held by another program,
  // and not an image of this run that a slot before it would overwrite
  // before it is read.
  void checkReplaced() {
    for (size_t k = 0; k < plan_.size(); ++k) {
      for (const fs::path& old : plan_[k].replaces) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(old, ec))) {
          problem(old, "is a folder");
          continue;
        }
        auto opened = open_(old, Access::Read);
        if (auto* error = std::get_if<OpenError>(&opened);
            error && error->kind == OpenError::Kind::Busy) {
          problem(old, error->message);
          continue;
        }
        for (size_t later = k + 1; later < plan_.size(); ++later) {
          const fs::path& source = plan_[later].file.source;
          if (!source.empty() && fs::equivalent(source, old, ec)) {
            problem(old, "is an image of a later slot, and would be replaced before it is read");
          }
        }
      }
    }
  }

  std::variant<std::vector<uint8_t>, std::string> bytesOf(const Planned& planned) {
    if (planned.file.source.empty()) {
      if (blank_.empty()) blank_ = blankImage();
      return imageFileBytes(planned.file.format, blank_);
    }
    auto loaded = loadImage(planned.file.source, open_, ops_);
    if (auto* error = std::get_if<std::string>(&loaded)) return *error;
    return fileBytesAs(std::get<Loaded>(loaded), planned.file.format);
  }

  void writeFiles() {
    const int total = static_cast<int>(plan_.size());
    for (const Planned& planned : plan_) {
      auto bytes = bytesOf(planned);
      if (auto* error = std::get_if<std::string>(&bytes)) {
        problem(planned.file.source, *error);
        return;
      }
      const fs::path target = request_.folder / planned.file.file;
      if (auto error = saveFile(target, std::get<std::vector<uint8_t>>(bytes), ops_)) {
        problem(target, "cannot write: " + *error);
        return;
      }
      report_.written.push_back(planned.file);
      for (const fs::path& old : planned.replaces) {
        std::error_code ec;
        // One file under two spellings where names are compared without case.
        if (old.filename() == target.filename() || fs::equivalent(old, target, ec)) continue;
        if (ops_.unlink(old) != 0 && errno != ENOENT) {
          problem(old, "cannot remove: " + reason(errno));
          return;
        }
      }
      if (!planned.badSectors.empty()) {
        progress_.warning(planned.file.source, badSectorWords(planned.badSectors) +
                                                   ": written to " + planned.file.file +
                                                   " as they could be read");
      }
      progress_.fileWritten(planned.file, static_cast<int>(report_.written.size()), total);
    }
  }

  // IMG.CFG, then the index of what the stick now holds.
  void finishStick() {
    auto read = readStick(request_.folder, request_.prefix, open_);
    if (auto* error = std::get_if<std::string>(&read)) {
      problem(request_.folder, *error);
      return;
    }
    report_.index = std::move(std::get<std::vector<StickEntry>>(read));
    const bool holdsRaw =
        std::any_of(report_.index.begin(), report_.index.end(),
                    [](const StickEntry& e) { return e.format == ImageFormat::Raw; });
    if (holdsRaw) emulatorConfig();
    const std::string text = format_.indexText(report_.index);
    const std::string json = format_.indexJson(report_.index);
    for (const auto& [name, content] :
         {std::pair{kStickIndexText, &text}, {kStickIndexJson, &json}}) {
      const fs::path target = request_.folder / std::string(name);
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(content->data()),
                                     content->size());
      if (auto error = saveFile(target, bytes, ops_)) problem(target, "cannot write: " + *error);
    }
  }

  // The name in `folder` that FAT would take for `name`, if any.
  std::optional<std::string> entryNamed(const fs::path& folder, std::string_view name) const {
    for (const std::string& entry : namesIn(folder)) {
      if (foldedName(entry) == foldedName(name)) return entry;
    }
    return std::nullopt;
  }

  void emulatorConfig() {
    fs::path folder = request_.folder;
    if (auto ff = entryNamed(folder, kEmulatorConfigFolder)) {
      std::error_code ec;
      if (fs::is_directory(folder / *ff, ec)) folder /= *ff;
    }
    if (auto present = entryNamed(folder, kEmulatorConfigName)) {
      const fs::path path = folder / *present;
      auto bytes = readFileBytes(path, ops_);
      if (auto* error = std::get_if<std::string>(&bytes)) {
        progress_.warning(path, "kept as it is, but it cannot be read: " + *error);
        return;
      }
      const auto& content = std::get<std::vector<uint8_t>>(bytes);
      auto differences = w30ConfigDifferences(
          std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
      if (differences.empty()) return;
      std::string list;
      for (const std::string& item : differences) list += (list.empty() ? "" : ", ") + item;
      progress_.warning(path, "kept as it is, but it gives untagged 737,280-byte images " + list +
                                  " (a W-30 disk has " + std::string(w30GeometryWords()) + ")");
      return;
    }
    const std::string text = w30EmulatorConfig();
    const fs::path target = folder / std::string(kEmulatorConfigName);
    if (auto error = saveFile(
            target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ops_)) {
      problem(target, "cannot write: " + *error);
      return;
    }
    report_.configWritten = true;
  }

  const StickRequest& request_;
  const ImageOpener& open_;
  FileOps& ops_;
  StickIndexFormat& format_;
  StickProgress& progress_;
  std::vector<std::string> existing_;
  std::vector<Planned> plan_;
  std::vector<uint8_t> blank_;
  StickReport report_;
};

}  // namespace

std::variant<std::vector<StickEntry>, std::string> readStick(const fs::path& folder,
                                                             std::string_view prefix,
                                                             const ImageOpener& open) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return "cannot read the folder: " + ec.message();
  std::vector<fs::path> files;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return "cannot read the folder: " + ec.message();
    const std::string name = it->path().filename().string();
    // Hidden: among them the files SafeFile is still writing.
    if (name.empty() || name.front() == '.') continue;
    // A device or a FIFO found here is never read: it may be a drive, or hang.
    // One whose kind cannot be told is kept: its open says what is wrong with it.
    std::error_code kind;
    const fs::file_status status = it->status(kind);
    if (!kind && !fs::is_regular_file(status)) continue;
    files.push_back(it->path());
  }
  if (ec) return "cannot read the folder: " + ec.message();

  std::vector<StickEntry> entries;
  for (const fs::path& path : files) {
    StickEntry entry;
    entry.file = path.filename().string();
    entry.slot = slotOfName(prefix, entry.file);
    auto opened = open(path, Access::Read);
    if (auto* error = std::get_if<OpenError>(&opened)) {
      if (error->kind == OpenError::Kind::NotADisk) continue;
      entry.disk = error->message;
      entries.push_back(std::move(entry));
      continue;
    }
    auto source = std::move(std::get<std::unique_ptr<BlockSource>>(opened));
    entry.format = source->recordsSectorDefects() ? ImageFormat::Hfe : ImageFormat::Raw;
    NoPrompts prompts;
    Volume volume(std::move(source), prompts);
    auto described = describeDisk(volume);
    if (auto* unreadable = std::get_if<Unreadable>(&described)) {
      if (unreadable->notFamily) continue;
      entry.disk = unreadable->message;
    } else {
      entry.disk = std::move(std::get<StickDisk>(described));
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const StickEntry& a, const StickEntry& b) {
    if (a.slot.has_value() != b.slot.has_value()) return a.slot.has_value();
    if (a.slot != b.slot) return *a.slot < *b.slot;
    // By stem first: "blank" before "blank-2", whatever their extensions.
    const auto key = [](const std::string& file) {
      return std::pair(foldedName(stemOf(file)), foldedName(file));
    };
    const auto ka = key(a.file);
    const auto kb = key(b.file);
    return ka != kb ? ka < kb : a.file < b.file;
  });
  return entries;
}

StickReport fillStick(const StickRequest& request, const ImageOpener& open, FileOps& ops,
                      StickIndexFormat& format, StickProgress& progress) {
  return StickRun(request, open, ops, format, progress).run();
}

}  // namespace tonarc
