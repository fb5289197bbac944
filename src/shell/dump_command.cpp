// Z: the whole sample memory of the active drive's disk, both banks, as one
// raw WAVE file WAVES/repair.wav. It ignores the tone catalogue, so it gives
// the samples of a disk whose tone data is damaged or missing.

#include <filesystem>

#include "platform/cp437.h"
#include "shell/app.h"
#include "tones/dump.h"
#include "ui/file_chooser.h"

namespace tonarc {

namespace {

constexpr uint8_t kErrorAttr = 0x8C;

// The last dump is replaced, as it always was.
class ReplaceDump : public DumpQuestions {
 public:
  OverwriteChoice askOverwrite(const std::filesystem::path&) override {
    return OverwriteChoice::Replace;
  }
};

}  // namespace

void App::dumpSampleMemory() {
  Panel& drive = drives_.active();
  Video& video = ui_.video;
  auto fail = [&](std::string_view utf8Message) {
    video.attribute = kErrorAttr;
    ui_.showStatusText(cp437FromUtf8(utf8Message));
    video.attribute = 0x07;
  };
  // Without a source there is nothing to read, and a file of silence would
  // replace the last good dump.
  if (drive.sourceKind() == SourceKind::NoSource) {
    return fail("No disk to dump: choose this drive's source with D first!");
  }

  ReplaceDump questions;
  DumpReport report =
      dumpBanks(*drive.volume, workingDirectory(home_, masks::kWaves) / "repair.wav", questions);
  switch (report.status) {
    case DumpReport::Status::Written:
      return;
    case DumpReport::Status::Cancelled:
      video.attribute = 0x0F;
      ui_.showMessage(3);
      return;
    case DumpReport::Status::FileFailed:
      break;
  }
  if (report.file->step == FileProblem::Step::Create) {
    return fail("Cannot create WAVES/repair.wav: " + report.file->reason);
  }
  fail("Could not write WAVES/repair.wav: " + report.file->reason);
}

}  // namespace tonarc
