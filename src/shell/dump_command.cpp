// Z: the whole sample memory of the active drive's disk, both banks, as one
// raw WAVE file WAVES/repair.wav. It ignores the tone catalogue, so it gives
// the samples of a disk whose tone data is damaged or missing.

#include <filesystem>

#include "terminal/cp437.h"
#include "shell/app.h"
#include "tones/dump.h"
#include "ui/file_chooser.h"

namespace tonarc {

namespace {

// A dump of the name there already is asked about, as every file is.
class ScreenDump : public DumpQuestions {
 public:
  explicit ScreenDump(App& app) : app_(app) {}
  OverwriteChoice askOverwrite(const std::filesystem::path& file) override {
    return app_.askOverwrite(file);
  }

 private:
  App& app_;
};

}  // namespace

void App::dumpSampleMemory() {
  Panel& drive = drives_.active();
  auto fail = [&](std::string_view utf8Message) {
    showStatus(cp437FromUtf8(utf8Message), StatusKind::Error);
  };
  // Without a source there is nothing to read, and a file of silence would
  // replace the last good dump.
  if (drive.sourceKind() == SourceKind::NoSource) {
    return fail("No disk to dump: choose this drive's source with D first!");
  }

  ScreenDump questions(*this);
  DumpReport report =
      dumpBanks(*drive.volume, workingDirectory(home_, masks::kWaves) / "repair.wav", questions);
  switch (report.status) {
    case DumpReport::Status::Written: {
      std::string wrote = "Wrote " + shownPath(report.path);
      if (report.zeroBlocks > 0) {
        wrote += "; " + std::to_string(report.zeroBlocks) + " of " + std::to_string(kDumpBlocks) +
                 " blocks unreadable, written as silence";
      }
      return showStatus(wrote);
    }
    case DumpReport::Status::Cancelled:
      // At the disk: the user gave up; at the question: nothing was done.
      ui_.say(report.outcome.givenUp() ? Message::UserAbort : Message::KeyHint);
      return;
    case DumpReport::Status::FileFailed:
      break;
  }
  const std::string file = shownPath(report.file->path);
  if (report.file->step == FileProblem::Step::Create) {
    return showStatus("Cannot create " + file + ": " + cp437FromUtf8(report.file->reason),
                      StatusKind::Error);
  }
  showStatus("Could not write " + file + ": " + cp437FromUtf8(report.file->reason),
             StatusKind::Error);
}

}  // namespace tonarc
