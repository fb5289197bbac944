#include "tones/dump.h"

#include <array>

#include "media/safe_file.h"
#include "tones/free_name.h"
#include "wave/sample_conversion.h"
#include "wave/wave_writer.h"

namespace tonarc {

DumpReport dumpBanks(Volume& volume, const std::filesystem::path& asked, DumpQuestions& questions) {
  DumpReport report;
  report.path = asked;
  const std::filesystem::path& path = report.path;
  if (nameTaken(asked)) {
    switch (questions.askOverwrite(asked)) {
      case OverwriteChoice::Replace:
        break;
      case OverwriteChoice::Keep:
        report.status = DumpReport::Status::Cancelled;
        return report;
      case OverwriteChoice::NewName:
        const std::string extension = asked.extension().string();
        std::optional<std::string> other =
            freeNumberedName(asked.parent_path(), asked.stem().string(), {extension});
        if (!other) {
          report.status = DumpReport::Status::FileFailed;
          report.file = FileProblem{asked, FileProblem::Step::Create,
                                    noFreeNameReason()};
          return report;
        }
        report.path = asked.parent_path() / (*other + extension);
        break;
    }
  }
  auto created = SafeFile::create(path);
  if (auto* reason = std::get_if<std::string>(&created)) {
    report.status = DumpReport::Status::FileFailed;
    report.file = FileProblem{path, FileProblem::Step::Create, *reason};
    return report;
  }
  SafeFile& dump = std::get<SafeFile>(created);
  constexpr uint32_t kDataBytes = uint32_t{kDumpBlocks} * kPcmBlockBytes;
  dump.write(waveHeader(kDataBytes, kDumpRate, 0));
  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  for (int index = 0; index < kDumpBlocks; ++index) {
    questions.readingBlock(index);
    SectorOutcome outcome =
        volume.readSectors(kSectorsPerBlock, sectors::kBankA + index * kSectorsPerBlock, packed);
    if (outcome == SectorOutcome::NotReadyCancelled) {
      dump.abandon();
      report.status = DumpReport::Status::Cancelled;
      report.outcome = outcome;
      return report;
    }
    // A block that could not be read is silence in the dump (the volume
    // leaves zeros), never the samples of the block before it.
    if (!outcome.done()) ++report.zeroBlocks;
    unpackBlock(packed, pcm);
    dump.write(pcm);
  }
  if (std::optional<std::string> reason = dump.commit()) {
    report.status = DumpReport::Status::FileFailed;
    report.file = FileProblem{path, FileProblem::Step::Write, *reason};
  }
  return report;
}

}  // namespace tonarc
