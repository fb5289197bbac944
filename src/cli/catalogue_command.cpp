// tonarc catalogue: every W-30-family image below some folders, found by
// what the files hold, not by their names.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "cli/progress.h"
#include "cli/table.h"

namespace tonarc::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = R"(
tonarc catalogue DIR... [--json | --json-lines]

Walks each DIR and every folder below it and lists each file that holds an
image of a W-30-family disk, whatever its name or extension: path, model,
disk type, free units per bank, memo and tone names. Only a disk's header,
memo and tone area are read, never its samples. Files of another size or
with another header are passed over; a file that looks like an image but
cannot be read (truncated, busy, no permission, a FIFO) is said on stderr
with the reason, the walk goes on, and the exit status is 1. Symbolic links
to folders are not followed. A DIR that is a file or a floppy device is
examined itself. With --json or --json-lines each image is written out as
soon as it is read, so that a library of any size takes no more memory
than one image.

  tonarc catalogue ~/w30-library
  tonarc catalogue /media/gotek --json | jq -r '.[] | select(.tones[]?.name == "PIANO1") | .path'
  tonarc catalogue ~/w30-library --json-lines | grep PIANO1
)";

struct Entry {
  std::string path;
  std::variant<DiskSummary, std::string> found;  // the summary, or why it could not be read
};

class CatalogueCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "catalogue", "every W-30-family image below folders", kUsage);
    command->add_option("DIR", dirs_, "folders to walk")->required();
    CLI::Option* json = takeJson(*command, "one JSON array, an object per image");
    command->add_flag("--json-lines", jsonLines_, "a JSON object per image, one a line")
        ->excludes(json);
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    ProgressLine line(session.err(), session.showsProgress(), "files examined", 0);
    session_ = &session;
    progress_ = &line;
    for (const std::string& dir : dirs_) {
      std::error_code ec;
      if (fs::is_directory(fs::symlink_status(dir, ec))) {
        walk(dir);
      } else {
        examine(dir, Where::Argument);
      }
    }
    line.finish();

    int status = kSucceeded;
    for (const auto& [path, error] : errors_) status = session.fail(path, error);
    if (jsonLines_) return status;
    if (json_) {
      session.out() << (streamed_ == 0 ? "[]" : "\n]") << '\n';
      return status;
    }
    using A = Table::Align;
    Table table({{"path"},
                 {"model"},
                 {"disk type"},
                 {"free A", A::Right},
                 {"free B", A::Right},
                 {"memo"},
                 {"tones"}});
    for (const Entry& e : entries_) {
      const auto* s = std::get_if<DiskSummary>(&e.found);
      if (s == nullptr) continue;
      if (!s->soundDisk) {
        table.add({printable(s->path), s->model, diskTypeWords(s->diskType), "-", "-"});
        continue;
      }
      table.add({printable(s->path), s->model, diskTypeWords(s->diskType),
                 std::to_string(s->memory.freeA), std::to_string(s->memory.freeB), memoText(*s),
                 toneNames(*s)});
    }
    if (!table.empty()) table.print(session.out(), session.outIsTerminal());
    return status;
  }

 private:
  enum class Where { Walk, Argument };

  // An image found, or a file that could not be read. The JSON forms go out
  // at once, the table's rows wait for the widths of all of them; the
  // errors are said on stderr after the walk, under its progress line.
  void add(Entry e) {
    if (auto* error = std::get_if<std::string>(&e.found)) errors_.emplace_back(e.path, *error);
    if (!json_ && !jsonLines_) {
      entries_.push_back(std::move(e));
      return;
    }
    const nlohmann::ordered_json object = std::holds_alternative<DiskSummary>(e.found)
                                              ? summaryJson(std::get<DiskSummary>(e.found))
                                              : errorJson(e.path, std::get<std::string>(e.found));
    std::ostream& out = session_->out();
    if (jsonLines_) {
      out << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
      // The text one array's jsonText() would have: its elements indented by two.
      std::string indented = streamed_ == 0 ? "[\n  " : ",\n  ";
      for (char c : jsonText(object)) {
        indented += c;
        if (c == '\n') indented += "  ";
      }
      out << indented;
    }
    ++streamed_;
  }

  static std::string memoText(const DiskSummary& s) {
    std::string joined;
    for (const auto& line : s.memo) {
      std::string t = text(std::string_view(line.data(), line.size()));
      while (!t.empty() && t.back() == ' ') t.pop_back();
      while (!t.empty() && t.front() == ' ') t.erase(t.begin());
      if (t.empty()) continue;
      joined += (joined.empty() ? "" : " / ") + t;
    }
    return joined;
  }

  static std::string toneNames(const DiskSummary& s) {
    std::string joined;
    for (const ToneEntry& t : s.tones) joined += (joined.empty() ? "" : ", ") + toneName(t);
    return joined;
  }

  void walk(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
      add({dir.string(), "cannot read the folder: " + ec.message()});
      return;
    }
    std::vector<fs::directory_entry> children;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      children.push_back(*it);
    }
    if (ec) add({dir.string(), "cannot read the folder: " + ec.message()});
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& child : children) {
      fs::file_status own = child.symlink_status(ec);
      if (ec) {  // a name the file system refuses: that file's problem, the walk goes on
        add({child.path().string(), "cannot read: " + ec.message()});
        continue;
      }
      if (fs::is_directory(own)) {
        walk(child.path());
      } else if (fs::is_symlink(own)) {
        fs::file_status target = fs::status(child.path(), ec);
        if (fs::is_directory(target)) continue;  // a link to a folder: no loops
        if (target.type() == fs::file_type::not_found) {
          add({child.path().string(), "a symbolic link to nothing"});
          continue;
        }
        if (ec) {  // a loop of links, a name too long on the way
          add(
              {child.path().string(), "cannot follow the symbolic link: " + ec.message()});
          continue;
        }
        examine(child.path(), Where::Walk);
      } else {
        examine(child.path(), Where::Walk);
      }
    }
  }

  void examine(const fs::path& path, Where where) {
    progress_->update(++examined_);
    const std::string name = path.string();
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    // A device found in the walk is never read: it may be a drive, or hang.
    if (where == Where::Walk && fs::exists(status) && !fs::is_regular_file(status)) {
      add({name, "not a regular file"});
      return;
    }
    auto opened = session_->open(name, Access::Read);
    if (auto* error = std::get_if<OpenError>(&opened)) {
      if (error->kind != OpenError::Kind::NotADisk || where == Where::Argument) {
        add({name, error->message});
      }
      return;
    }
    auto summary = readSummary(*std::get<std::unique_ptr<Disk>>(opened));
    if (auto* error = std::get_if<SummaryError>(&summary)) {
      if (!error->notFamily || where == Where::Argument) add({name, error->message});
      return;
    }
    add({name, std::get<DiskSummary>(std::move(summary))});
  }

  std::vector<std::string> dirs_;
  Session* session_ = nullptr;
  ProgressLine* progress_ = nullptr;
  int examined_ = 0;
  bool jsonLines_ = false;
  std::vector<Entry> entries_;  // for the table
  std::vector<std::pair<std::string, std::string>> errors_;
  uint64_t streamed_ = 0;
};

}  // namespace

std::unique_ptr<Command> makeCatalogueCommand() { return std::make_unique<CatalogueCommand>(); }

}  // namespace tonarc::cli
