#include "tones/export.h"

#include <algorithm>
#include <array>
#include <vector>

#include "terminal/cp437.h"
#include "media/safe_file.h"
#include "tones/free_name.h"
#include "tones/listing.h"
#include "wave/tone_file.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

ExportReport ended(ExportReport report, ExportReport::Status status,
                   ExportQuestion question = ExportQuestion::None) {
  report.status = status;
  report.cancelledAt = question;
  return report;
}

}  // namespace

ExportReport exportToneFiles(Volume& volume, int slot, const fs::path& directory,
                             ExportQuestions& questions, FolderSync folder) {
  using Status = ExportReport::Status;
  ExportReport report;
  if (!volume.holdsSoundDisk()) return ended(std::move(report), Status::NotSoundDisk);
  // A bank above B is no tone either: it has no samples on this disk.
  if (!holdsTone(volume, slot)) return ended(std::move(report), Status::NoTone);
  const ToneRecord& record = volume.tone(slot);
  const ToneDirectoryEntry& entry = record.entry;

  ExportMode mode = ExportMode::OwnRange;
  if (entry.subtone == 0) {
    ExtentChoice extent = questions.chooseExtent();
    if (extent == ExtentChoice::Cancel) {
      return ended(std::move(report), Status::Cancelled, ExportQuestion::Extent);
    }
    if (extent == ExtentChoice::All) mode = ExportMode::WholeArea;
  }
  const std::string base = utf8FromCp437(exportBaseName(entry.name));
  auto name = [&](const std::string& chosen) {
    report.wavePath = directory / (chosen + ".wav");
    report.tonePath = directory / (chosen + ".ton");
  };
  name(base);
  // The two files are asked about once and named together, so that an
  // import finds the tone file beside its WAVE file.
  const bool waveTaken = nameTaken(report.wavePath);
  if (waveTaken || nameTaken(report.tonePath)) {
    switch (questions.askOverwrite(waveTaken ? report.wavePath : report.tonePath)) {
      case OverwriteChoice::Replace:
        break;
      case OverwriteChoice::Keep:
        return ended(std::move(report), Status::Cancelled, ExportQuestion::Overwrite);
      case OverwriteChoice::NewName:
        std::optional<std::string> other = freeNumberedName(directory, base, {".wav", ".ton"});
        if (!other) {
          report.wave = FileProblem{report.wavePath, FileProblem::Step::Create,
                                    noFreeNameReason()};
          return ended(std::move(report), Status::FileFailed);
        }
        name(*other);
        break;
    }
  }

  questions.writingWave(report.wavePath);
  report.plan = planExport(record, mode);
  std::vector<fs::path> named;  // the folders of the files given their names
  const FolderSync eachFile = folder == FolderSync::Staged ? folder : FolderSync::ByCaller;
  auto created = SafeFile::create(report.wavePath);
  if (auto* reason = std::get_if<std::string>(&created)) {
    report.wave = FileProblem{report.wavePath, FileProblem::Step::Create, *reason};
  } else {
    SafeFile& wave = std::get<SafeFile>(created);
    std::array<uint8_t, kBlockBytes> packed{};
    std::array<uint8_t, kPcmBlockBytes> pcm{};
    ExportOutcome exported = exportTone(volume, report.plan, wave, packed, pcm);
    if (exported == ExportOutcome::Cancelled) {
      wave.abandon();
      report.outcome = SectorOutcome::NotReadyCancelled;
      return ended(std::move(report), Status::Cancelled, ExportQuestion::Disk);
    }
    // commit() gives the reason of a write that failed, too.
    if (std::optional<std::string> failure = wave.commit(eachFile)) {
      report.wave = FileProblem{report.wavePath, FileProblem::Step::Write, *failure};
    } else {
      named.push_back(wave.target().parent_path());
    }
  }
  questions.waveFinished(report.wave);

  questions.writingToneFile(report.tonePath);
  // A subtone's parameters are those of its main tone; a main tone number
  // outside the area (a damaged block) stands for the tone itself.
  const int mainSlot = isToneSlot(entry.mainTone) ? entry.mainTone : slot;
  auto toneFile = SafeFile::create(report.tonePath);
  std::optional<std::string> reason;
  if (auto* why = std::get_if<std::string>(&toneFile)) {
    reason = *why;
  } else {
    SafeFile& file = std::get<SafeFile>(toneFile);
    file.write(makeToneFile(volume.tone(mainSlot)));
    reason = file.commit(eachFile);
    if (!reason) named.push_back(file.target().parent_path());
  }
  if (reason) report.toneFile = FileProblem{report.tonePath, FileProblem::Step::Write, *reason};
  // Both new names in one flush of their folder (a link may have put one in
  // another).
  if (folder == FolderSync::Now) {
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (const fs::path& at : named) systemFileOps().syncDirectory(at);
  }
  const bool failed = report.wave || report.toneFile;
  return ended(std::move(report), failed ? Status::FileFailed : Status::Exported);
}

}  // namespace tonarc
