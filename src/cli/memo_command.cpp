// tonarc memo: the disk memo's five lines, shown or set.

#include <algorithm>

#include "cli/command.h"
#include "cli/disk_summary.h"
#include "terminal/cp437.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc memo IMAGE [--set LINE [LINE...]]

Shows the memo of a W-30 or S-550 Sound & Song disk, one line of 12
characters per line of output, or sets its first lines (one to five) as the
M command saves them (each padded with blanks to 12 characters; "" is a
blank line); the lines not given stay as they are. A line
longer than 12 characters, or with a character code page 437 lacks, is
refused before anything is written.

  tonarc memo strings.img
  tonarc memo strings.img --set "STRINGS" "vol. 2" "" "" "1991"
)";

class MemoCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command = addCommand(program, "memo", "show or set a disk's memo", kUsage);
    takeImage(*command);
    command->add_option("--set", lines_, "the new lines, from the first (one to five)")
        ->expected(1, static_cast<int>(kMemoLines));
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    std::vector<std::array<char, kMemoLineLength>> given(lines_.size());  // in code page 437
    if (!lines_.empty()) {
      for (size_t k = 0; k < lines_.size(); ++k) {
        std::string cp437 = cp437FromUtf8(lines_[k]);
        const std::string which = "memo line " + std::to_string(k + 1);
        if (utf8FromCp437(cp437) != lines_[k]) {
          return session.fail(image_, which + " holds a character the disk cannot store");
        }
        if (cp437.size() > kMemoLineLength) {
          return session.fail(image_, which + " is longer than 12 characters");
        }
        given[k].fill(' ');
        std::copy(cp437.begin(), cp437.end(), given[k].begin());
      }
    }

    auto disk = openImage(session, lines_.empty() ? Access::Read : Access::Write);
    if (!disk) return kFailed;
    if (auto problem = disk->identifyFamily()) return session.fail(image_, *problem);
    if (auto problem = disk->requireSoundDisk()) return session.fail(image_, *problem);
    Volume& volume = disk->volume();
    // The memo is written back within its sector, so the sector must have
    // been read whole first.
    if (auto problem = disk->readProblem(volume.readMemo())) return session.fail(image_, *problem);

    if (lines_.empty()) {
      for (const auto& line : volume.memoLines()) {
        session.out() << text(std::string_view(line.data(), line.size())) << '\n';
      }
      return kSucceeded;
    }
    MemoLines lines = volume.memoLines();
    for (size_t k = 0; k < given.size(); ++k) {
      std::copy(given[k].begin(), given[k].end(), lines[k].begin());
    }
    if (auto problem = Disk::writeProblem(volume.writeMemo(lines))) {
      return session.fail(image_, *problem);
    }
    if (auto problem = Disk::writeProblem(volume.flush())) return session.fail(image_, *problem);
    return kSucceeded;
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

std::unique_ptr<Command> makeMemoCommand() { return std::make_unique<MemoCommand>(); }

}  // namespace tonarc::cli
