#include "tones/export.h"

#include <array>
#include <cerrno>

#include "platform/cp437.h"
#include "tones/partial_file.h"
#include "wave/tone_block.h"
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

// The tone file, written straight to its name.
std::optional<FileProblem> writeToneFile(const fs::path& path, const uint8_t* block) {
  errno = 0;
  auto created = PcFile::create(path);
  auto* file = std::get_if<PcFile>(&created);
  if (file == nullptr) return FileProblem{path, FileProblem::Step::Create, errno};
  file->write(makeToneFile(block));
  errno = 0;
  if (!file->close()) return FileProblem{path, FileProblem::Step::Write, errno};
  return std::nullopt;
}

}  // namespace

ExportReport exportToneFiles(Volume& volume, int slot, const fs::path& directory,
                             ExportQuestions& questions) {
  using Status = ExportReport::Status;
  ExportReport report;
  if (!volume.holdsSoundDisk()) return ended(std::move(report), Status::NotSoundDisk);
  if (slot < 0 || slot >= kToneSlots) return ended(std::move(report), Status::NoTone);
  const uint8_t* block = volume.toneBlock(slot);
  // A bank above B is no tone either: it has no samples on this disk.
  if (block[tone::kBank] >= tone::kFreeBank) return ended(std::move(report), Status::NoTone);

  ExportMode mode = ExportMode::OwnRange;
  if (block[tone::kSubtone] == 0) {
    ExtentChoice extent = questions.chooseExtent();
    if (extent == ExtentChoice::Cancel) {
      return ended(std::move(report), Status::Cancelled, ExportQuestion::Extent);
    }
    if (extent == ExtentChoice::All) mode = ExportMode::WholeArea;
  }
  const std::string base = utf8FromCp437(exportBaseName(block + tone::kName));
  report.wavePath = directory / (base + ".wav");
  report.tonePath = directory / (base + ".ton");
  for (const fs::path& file : {report.wavePath, report.tonePath}) {
    std::error_code ignored;
    if (fs::exists(file, ignored) && questions.askOverwrite(file) == OverwriteChoice::Keep) {
      return ended(std::move(report), Status::Cancelled, ExportQuestion::Overwrite);
    }
  }

  questions.writingWave(report.wavePath);
  report.plan = planExport(block, mode);
  auto partial = PartialFile::create(report.wavePath);
  if (auto* problem = std::get_if<FileProblem>(&partial)) {
    report.wave = *problem;
  } else {
    PartialFile& wave = std::get<PartialFile>(partial);
    std::array<uint8_t, kBlockBytes> packed{};
    std::array<uint8_t, kPcmBlockBytes> pcm{};
    ExportOutcome exported = exportTone(volume, report.plan, wave.file(), packed, pcm);
    if (exported == ExportOutcome::Cancelled) {
      wave.discard();
      report.outcome = SectorOutcome::NotReadyCancelled;
      return ended(std::move(report), Status::Cancelled, ExportQuestion::Disk);
    }
    if (exported == ExportOutcome::Written) {
      report.wave = wave.commit();
    } else {
      wave.discard();
      report.wave = FileProblem{report.wavePath, FileProblem::Step::Write, 0};
    }
  }
  questions.waveFinished(report.wave);

  questions.writingToneFile(report.tonePath);
  // A subtone's parameters are those of its main tone; a main tone number
  // outside the area (a damaged block) stands for the tone itself.
  const int mainSlot = block[tone::kMainTone] < kToneSlots ? block[tone::kMainTone] : slot;
  report.toneFile = writeToneFile(report.tonePath, volume.toneBlock(mainSlot));
  const bool failed = report.wave || report.toneFile;
  return ended(std::move(report), failed ? Status::FileFailed : Status::Exported);
}

}  // namespace tonarc
