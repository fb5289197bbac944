// tonarc dump: the whole sample memory of a disk as one WAVE file (Z).

#include <fstream>

#include "cli/command.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "tones/dump.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kUsage = R"(
tonarc dump IMAGE FILE.wav|- [--force]

Writes both sample banks of the disk (sectors 144-1439) as one WAVE file of
16-bit samples at 30 kHz, as Z writes WAVES/repair.wav. The tone catalogue
is not read, so this gets the samples of a disk whose tone data is damaged
or missing. An existing FILE is replaced only with --force; FILE takes its
name only once it is whole. A bad sector fails the dump unless
--ignore-bad-sectors, which dumps its block as silence. FILE '-' is
standard output, which then takes the file only once it is whole.

  tonarc dump broken.img broken.wav
  tonarc dump broken.img - | sox -t wav - broken.flac
)";

class BatchDump final : public DumpQuestions {
 public:
  explicit BatchDump(ProgressLine& line) : line_(line) {}
  // Checked before the dump began: the file is made in a folder of its own.
  OverwriteChoice askOverwrite(const std::filesystem::path&) override {
    return OverwriteChoice::Keep;
  }
  void readingBlock(int index) override { line_.update(index); }

 private:
  ProgressLine& line_;
};

// The file made, on standard output.
int copyToOut(Session& session, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return session.fail("-", "cannot read the dump made in " + file.parent_path().string());
  // A write that fails is said where every command's output is flushed.
  session.out() << in.rdbuf();
  return kSucceeded;
}

class DumpCommand final : public Command {
 public:
  CLI::App* define(CLI::App& program) override {
    CLI::App* command =
        addCommand(program, "dump", "both sample banks as one WAVE file, as Z", kUsage);
    takeImage(*command);
    command->add_option("FILE", file_, "the WAVE file to write, or - for standard output")
        ->required();
    takeForce(*command, "replace an existing FILE");
    takeIgnoreBadSectors(*command);
    return command;
  }

  int run(Session& session) override {
    namespace fs = std::filesystem;
    const bool toOut = file_ == "-";
    const fs::path target(file_);
    if (!toOut) {
      if (auto problem = checkReplaceable(target, overwrite())) {
        return session.fail(file_, *problem);
      }
    }
    auto disk = openImage(session, Access::Read);
    if (!disk) return kFailed;
    if (!toOut && disk->volume().source().isFile(target)) {
      return session.fail(file_, "FILE is the image being read");
    }
    // Standard output takes the file once it is whole, made in the
    // temporary folder: a dump that fails on the way gives it nothing.
    std::error_code ec;
    const fs::path folderOf =
        toOut ? fs::temp_directory_path(ec)
              : (target.parent_path().empty() ? fs::path(".") : target.parent_path());
    auto staging = StagingFolder::create(folderOf.empty() ? fs::path("/tmp") : folderOf);
    if (auto* error = std::get_if<std::string>(&staging)) {
      return session.fail(file_, "cannot create: " + *error);
    }
    StagingFolder& folder = std::get<StagingFolder>(staging);
    const std::string name = toOut ? std::string("dump.wav") : target.filename().string();

    ProgressLine line(session.err(), session.showsProgress(), "dumping " + image_, kDumpBlocks);
    BatchDump questions(line);
    DumpReport report = dumpBanks(disk->volume(), folder.path() / name, questions);
    line.finish();
    switch (report.status) {
      case DumpReport::Status::Written:
        break;
      case DumpReport::Status::Cancelled:
        return session.fail(image_, report.outcome.describe());
      case DumpReport::Status::FileFailed:
        return session.fail(file_,
                            (report.file->step == FileProblem::Step::Create ? "cannot create: "
                                                                            : "cannot write: ") +
                                report.file->reason);
    }
    // A block that did not read is silence in the file: only on request.
    if (auto problem = disk->readProblem()) return session.fail(image_, *problem);
    if (toOut) return copyToOut(session, folder.path() / name);
    // One file: when it cannot take its name, the old one keeps it.
    if (auto failed = folder.publish({name}, {target}, session.fileOps())) {
      return session.fail(file_, "cannot write: " + failed->reason);
    }
    return kSucceeded;
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> makeDumpCommand() { return std::make_unique<DumpCommand>(); }

}  // namespace tonarc::cli
