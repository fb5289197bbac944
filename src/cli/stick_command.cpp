// tonarc stick: a floppy emulator's USB stick filled with images in one go,
// with an index of what every image holds; and that index shown again.

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/progress.h"
#include "cli/table.h"
#include "tones/stick.h"

namespace tonarc::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = R"(
tonarc stick DIR [IMAGE...] [--prefix NAME | --names] [--hfe | --img]
             [--blank N] [--append] [--force] [--ignore-bad-sectors]
tonarc stick DIR --list [--json] [--prefix NAME]

Fills DIR, the root of a floppy emulator's USB stick or a folder on it, with
the images in the order given, and N blank W-30 disks after them: raw and HFE
images as they are, or all made HFE (--hfe) or raw (--img). They are named
for the emulator's indexed mode, DSKA0000.img, DSKA0001.hfe, ... (--prefix
for another indexed-prefix, up to 7 characters), or with --names by what is
on each disk, for its mode that shows file names: the memo's first line,
else the names of the first tones, made fit for FAT (at most 64 characters,
ASCII, no dots) and unique. Without --append the slots start at 0000 and a
slot file (or name) that is taken is refused, unless --force, which replaces
it and any file of that name with another extension; with --append they
start after the highest slot in DIR (with --names, a name that is taken gets
a number). Every image is read and named before the first file is written;
each file is written whole before it takes its name, so a run that fails
(a full stick) leaves the images before it whole and nothing half written.

Beside the images: INDEX.TXT (what each image holds, for any computer) and
index.json (the objects of catalogue --json, with "slot"), rewritten on every
change; and, when the stick holds raw images and has none, an IMG.CFG that
gives the emulator the W-30's geometry (in FF/ if DIR has that folder; the
emulator reads it only at the stick's root). An IMG.CFG that is there is
kept, with a warning when it gives other values. The index is printed at the
end. With no IMAGE and no --blank only the index is rewritten.

--list shows the images of DIR in order, found by what they hold whatever
their names (.img, .hfe, .out, .w30, ...): the slot files by number, then
the others by name.

  tonarc stick /media/gotek D_IMAGES/*.sdk --blank 5
  tonarc stick /media/gotek new.hfe --append
  tonarc stick /media/gotek D_IMAGES/*.img --names --hfe
  tonarc stick /media/gotek --list --json | jq -r '.[] | select(.tones[]?.name == "PIANO1") | .path'
)";

// A disk opened by the session, as the block source the operation reads.
class SessionDisk final : public BlockSource {
 public:
  explicit SessionDisk(std::unique_ptr<Disk> disk) : disk_(std::move(disk)) {}
  Medium medium() const override { return inner().medium(); }
  std::string name() const override { return inner().name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    return inner().read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    return inner().write(first, count, in);
  }
  BlockStatus writeUnnamed(int first, int count, std::span<const uint8_t> in) override {
    return inner().writeUnnamed(first, count, in);
  }
  BlockStatus flush() override { return inner().flush(); }
  void discard() override { inner().discard(); }
  void reset() override { inner().reset(); }
  bool isFile(const fs::path& path) const override { return inner().isFile(path); }
  bool recordsSectorDefects() const override { return inner().recordsSectorDefects(); }

 private:
  BlockSource& inner() const { return disk_->volume().source(); }
  std::unique_ptr<Disk> disk_;
};

DiskSummary summaryOf(const StickEntry& entry, const StickDisk& disk) {
  DiskSummary summary;
  summary.path = entry.file;
  summary.model = familyModelName(disk.header);
  summary.diskType = disk.diskType;
  summary.soundDisk = disk.soundDisk;
  summary.memo = disk.memo;
  summary.memory = disk.memory;
  summary.tones = disk.tones;
  return summary;
}

std::string slotText(const StickEntry& entry) {
  return entry.slot ? slotStem("", *entry.slot) : "-";
}

std::vector<std::string> memoTexts(const MemoLines& memo) {
  std::vector<std::string> lines;
  for (const auto& line : memo) {
    std::string t = text(std::string_view(line.data(), line.size()));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (!t.empty()) lines.push_back(std::move(t));
  }
  return lines;
}

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : std::string(between)) + part;
  return out;
}

std::vector<std::string> toneNames(const StickDisk& disk) {
  std::vector<std::string> names;
  for (const ToneEntry& tone : disk.tones) names.push_back(toneName(tone));
  return names;
}

// catalogue's words for the stick's images: its JSON objects (with the slot
// first), and a text for any computer (CR LF, as an editor of any system
// shows it).
class IndexFormat final : public StickIndexFormat {
 public:
  std::string indexJson(const std::vector<StickEntry>& entries) override {
    return jsonText(indexArray(entries)) + "\n";
  }

  static nlohmann::ordered_json indexArray(const std::vector<StickEntry>& entries) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const StickEntry& entry : entries) {
      nlohmann::ordered_json object = jsonDocument();
      object["slot"] = entry.slot ? nlohmann::ordered_json(*entry.slot) : nullptr;
      const nlohmann::ordered_json said =
          std::holds_alternative<StickDisk>(entry.disk)
              ? summaryJson(summaryOf(entry, std::get<StickDisk>(entry.disk)))
              : errorJson(entry.file, std::get<std::string>(entry.disk));
      for (const auto& [key, value] : said.items()) object[key] = value;
      all.push_back(std::move(object));
    }
    return all;
  }

  std::string indexText(const std::vector<StickEntry>& entries) override {
    constexpr std::string_view kEnd = "\r\n";
    std::string out = "What the images of this folder hold, as tonarc read them: " +
                      std::to_string(entries.size()) +
                      (entries.size() == 1 ? " image." : " images.") + std::string(kEnd) +
                      "The slot is the number the emulator's indexed mode shows." +
                      std::string(kEnd);
    for (const StickEntry& entry : entries) {
      out += kEnd;
      out += (entry.slot ? "slot " + slotText(entry) + "  " : std::string()) + entry.file;
      out += kEnd;
      if (const auto* error = std::get_if<std::string>(&entry.disk)) {
        out += "  cannot be read: " + *error + std::string(kEnd);
        continue;
      }
      const StickDisk& disk = std::get<StickDisk>(entry.disk);
      out += "  " + familyModelName(disk.header) + " " + diskTypeWords(disk.diskType);
      if (disk.soundDisk) {
        out += ", free units A " + std::to_string(disk.memory.freeA) + ", B " +
               std::to_string(disk.memory.freeB);
      }
      out += kEnd;
      if (!disk.soundDisk) continue;
      const std::vector<std::string> memo = memoTexts(disk.memo);
      if (memo.empty()) out += "  memo:  -" + std::string(kEnd);
      for (size_t k = 0; k < memo.size(); ++k) {
        out += (k == 0 ? "  memo:  " : "         ") + memo[k] + std::string(kEnd);
      }
      const std::vector<std::string> tones = toneNames(disk);
      out += "  tones: " + (tones.empty() ? std::string("-") : joined(tones, ", ")) +
             std::string(kEnd);
    }
    return out;
  }
};

void printIndex(std::ostream& out, bool terminal, const std::vector<StickEntry>& entries) {
  using A = Table::Align;
  Table table({{"slot", A::Right},
               {"file"},
               {"model"},
               {"disk type"},
               {"free A", A::Right},
               {"free B", A::Right},
               {"memo"},
               {"tones"}});
  for (const StickEntry& entry : entries) {
    const auto* disk = std::get_if<StickDisk>(&entry.disk);
    if (disk == nullptr) {
      table.add({slotText(entry), entry.file, "-", "cannot be read"});
      continue;
    }
    const std::string model = familyModelName(disk->header);
    if (!disk->soundDisk) {
      table.add({slotText(entry), entry.file, model, diskTypeWords(disk->diskType), "-", "-"});
      continue;
    }
    table.add({slotText(entry), entry.file, model, diskTypeWords(disk->diskType),
               std::to_string(disk->memory.freeA), std::to_string(disk->memory.freeB),
               joined(memoTexts(disk->memo), " / "), joined(toneNames(*disk), ", ")});
  }
  if (!table.empty()) table.print(out, terminal);
}

class ProgressReport final : public StickProgress {
 public:
  ProgressReport(Session& session, ProgressLine& line) : session_(session), line_(line) {}
  void fileWritten(const StickFile&, int done, int) override { line_.update(done); }
  void warning(const fs::path& subject, const std::string& message) override {
    line_.finish();
    session_.warn(subject.string(), message);
  }

 private:
  Session& session_;
  ProgressLine& line_;
};

class StickCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(
        program, "stick", "fill a floppy emulator's USB stick with images, and index it", kUsage);
    command->add_option("DIR", dir_, "the stick's root, or a folder on it")->required();
    takeImages(*command, "raw or HFE image files, in slot order", false);
    CLI::Option* prefix =
        command->add_option("--prefix", prefix_, "the slot files' prefix (default DSKA)")
            ->type_name("NAME");
    CLI::Option* names =
        command->add_flag("--names", names_, "name the files by what is on each disk")
            ->excludes(prefix);
    CLI::Option* hfe = command->add_flag("--hfe", hfe_, "write every image as HFE");
    CLI::Option* img =
        command->add_flag("--img", img_, "write every image as a raw image")->excludes(hfe);
    CLI::Option* blank =
        command->add_option("--blank", blanks_, "add N blank W-30 disks after the images")
            ->type_name("N")
            ->check(CLI::Range(0, kStickSlots));
    CLI::Option* append =
        command->add_flag("--append", append_, "start after the highest slot in DIR");
    CLI::Option* force = takeForce(*command, "replace slot files that are taken");
    CLI::Option* ignore = takeIgnoreBadSectors(*command);
    CLI::Option* list = command->add_flag("--list", list_, "show the images of DIR in order")
                            ->excludes(names, hfe, img, blank, append, force, ignore);
    takeJson(*command, "with --list: one JSON array, an object per image")->needs(list);
    return command;
  }

  int run(Session& session) override {
    if (list_ && !images_.empty()) {
      session.err() << "tonarc: --list takes no IMAGE (try 'tonarc stick --help')\n";
      return kUsageError;
    }
    const ImageOpener open =
        [&session](const fs::path& path,
                   Access access) -> std::variant<std::unique_ptr<BlockSource>, OpenError> {
      auto opened = session.open(path.string(), access);
      if (auto* error = std::get_if<OpenError>(&opened)) return *error;
      return std::unique_ptr<BlockSource>(
          std::make_unique<SessionDisk>(std::move(std::get<std::unique_ptr<Disk>>(opened))));
    };
    return list_ ? listStick(session, open) : fill(session, open);
  }

 private:
  int listStick(Session& session, const ImageOpener& open) {
    if (auto problem = slotPrefixProblem(prefix_)) return session.fail(dir_, *problem);
    std::error_code ec;
    if (!fs::is_directory(dir_, ec)) {
      return session.fail(dir_, fs::exists(dir_, ec) ? "not a folder" : "no such folder");
    }
    auto read = readStick(dir_, prefix_, open);
    if (auto* error = std::get_if<std::string>(&read)) return session.fail(dir_, *error);
    const auto& entries = std::get<std::vector<StickEntry>>(read);
    int status = kSucceeded;
    for (const StickEntry& entry : entries) {
      if (const auto* error = std::get_if<std::string>(&entry.disk)) {
        status = session.fail((fs::path(dir_) / entry.file).string(), *error);
      }
    }
    if (json_) {
      session.out() << jsonText(IndexFormat::indexArray(entries)) << '\n';
    } else {
      printIndex(session.out(), session.outIsTerminal(), entries);
    }
    return status;
  }

  int fill(Session& session, const ImageOpener& open) {
    StickRequest request;
    request.folder = dir_;
    request.images.assign(images_.begin(), images_.end());
    request.blanks = blanks_;
    request.naming = names_ ? StickNaming::ByContent : StickNaming::Indexed;
    request.prefix = prefix_;
    request.format = hfe_ ? StickFormat::Hfe : img_ ? StickFormat::Raw : StickFormat::AsGiven;
    request.append = append_;
    request.force = force_;
    request.keepBadSectors = ignoresBadSectors();

    const int total = static_cast<int>(images_.size()) + blanks_;
    ProgressLine line(session.err(), session.showsProgress(), "images written", total);
    ProgressReport progress(session, line);
    IndexFormat format;
    StickReport report = fillStick(request, open, session.fileOps(), format, progress);
    line.finish();

    for (const StickProblem& problem : report.problems) {
      std::string reason = problem.reason;
      if (problem.kind == StickProblem::Kind::Taken) {
        reason += names_ ? " (--force replaces it, --append gives the new file a number)"
                         : " (--force replaces it, --append starts after the highest slot)";
      } else if (problem.kind == StickProblem::Kind::BadSectors) {
        reason += " (--ignore-bad-sectors writes them as they could be read)";
      }
      session.error(problem.subject.string(), reason);
    }
    if (report.status == StickReport::Status::Refused) return kFailed;
    if (report.status == StickReport::Status::Failed && total > 0) {
      session.error(dir_, "stopped after " + std::to_string(report.written.size()) + " of " +
                             std::to_string(total) + " images, each written whole");
    }
    printIndex(session.out(), session.outIsTerminal(), report.index);
    return report.done() ? kSucceeded : kFailed;
  }

  std::string dir_;
  std::string prefix_ = std::string(kDefaultSlotPrefix);
  bool names_ = false;
  bool hfe_ = false;
  bool img_ = false;
  int blanks_ = 0;
  bool append_ = false;
  bool list_ = false;
};

}  // namespace

std::unique_ptr<Command> makeStickCommand() { return std::make_unique<StickCommand>(); }

}  // namespace tonarc::cli
