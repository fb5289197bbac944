// Z: the whole sample memory of the active drive's disk, both banks, as one
// raw WAVE file WAVES/repair.wav. It ignores the tone catalogue, so it gives
// the samples of a disk whose tone data is damaged or missing.

#include <filesystem>

#include "terminal/cp437.h"
#include "shell/commands.h"
#include "tones/dump.h"
#include "ui/file_chooser.h"

namespace tonarc {

namespace {

// A dump of the name there already is asked about, as every file is.
class ScreenDump : public DumpQuestions {
 public:
  explicit ScreenDump(const CommandContext& context) : context_(context) {}
  OverwriteChoice askOverwrite(const std::filesystem::path& file) override {
    return context_.askOverwrite(file);
  }

 private:
  const CommandContext& context_;
};

}  // namespace

Reactions dumpSampleMemory(CommandContext& context) {
  Panel& drive = context.drives.active();
  // Without a source there is nothing to read, and a file of silence would
  // replace the last good dump.
  if (drive.sourceKind() == SourceKind::NoSource) {
    return StatusLine::fitted("No disk to dump: choose this drive's source with D first!",
                              Colour::Error);
  }
  // Another sampler's samples, or a file's bytes, would play as noise (a
  // disk formatted since is a sound disk again).
  if (!drive.foreign.empty() && !drive.holdsSoundDisk()) {
    return StatusLine::fitted(whyNoSoundDisk(drive), Colour::Error);
  }

  ScreenDump questions(context);
  DumpReport report = dumpBanks(
      *drive.volume, workingDirectory(context.home, masks::kWaves) / "repair.wav", questions);
  switch (report.status) {
    case DumpReport::Status::Written: {
      std::string wrote = "Wrote " + context.shownPath(report.path);
      if (report.zeroBlocks > 0) {
        wrote += "; " + std::to_string(report.zeroBlocks) + " of " + std::to_string(kDumpBlocks) +
                 " blocks unreadable, written as silence";
      }
      return StatusLine::fitted(wrote);
    }
    case DumpReport::Status::Cancelled:
      // At the disk: the user gave up; at the question: nothing was done.
      return StatusLine::message(report.outcome.givenUp() ? Message::UserAbort : Message::KeyHint);
    case DumpReport::Status::FileFailed:
      break;
  }
  const std::string file = context.shownPath(report.file->path);
  const std::string reason = cp437FromUtf8(report.file->reason);
  if (report.file->step == FileProblem::Step::Create) {
    return StatusLine::fitted("Cannot create " + file + ": " + reason, Colour::Error);
  }
  return StatusLine::fitted("Could not write " + file + ": " + reason, Colour::Error);
}

}  // namespace tonarc
