#include "tones/import.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"
#include "tones/catalogue_commit.h"
#include "tones/listing.h"
#include "wave/pc_file.h"
#include "wave/tone_block.h"
#include "wave/tone_file.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The tone file beside a WAVE file: its base name with ".ton", in any case.
std::optional<fs::path> findToneFile(const fs::path& dir, const std::string& stem) {
  const std::string want = lowered(stem + ".ton");
  for (const std::string& name : findFiles(dir, "*.TON")) {
    if (lowered(name) == want) return dir / name;
  }
  return std::nullopt;
}

bool readToneFileInto(const fs::path& dir, const std::string& stem, uint8_t* block) {
  std::optional<fs::path> path = findToneFile(dir, stem);
  if (!path) return false;
  std::optional<PcFile> file = PcFile::openForReading(*path);
  if (!file) return false;
  std::array<uint8_t, kToneFileBytes> bytes{};
  size_t got = file->readAt(0, bytes);
  return readToneFile(std::span(bytes).first(got), block);
}

int countFreeSlots(const Volume& volume) {
  int free = 0;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    free += isFreeSlot(volume, slot);
  }
  return free;
}

// The slot of every tone after the first: the lowest free one, the last slot
// when none is (there are at least as many free slots as files).
int nextFreeSlot(const Volume& volume) {
  int slot = 0;
  while (slot < kToneSlots - 1 && !isFreeSlot(volume, slot)) ++slot;
  return slot;
}

ImportReport ended(ImportReport report, ImportReport::Status status,
                   ImportQuestion question = ImportQuestion::None) {
  report.status = status;
  report.cancelledAt = question;
  return report;
}

}  // namespace

std::string ImportFileProblem::describe() const {
  switch (kind) {
    case Kind::CannotOpen:
      return file.describe();
    case Kind::NotWave:
      return file.path.string() + ": not a WAVE file";
    case Kind::BadWave:
      return file.path.string() + ": " + message;
    case Kind::NoSamples:
      break;
  }
  return file.path.string() + ": the WAVE file holds no samples";
}

std::variant<ImportEntry, ImportFileProblem> readImportEntry(const fs::path& path) {
  ImportFileProblem problem;
  problem.file = {path, FileProblem::Step::Open, {}};
  errno = 0;
  std::optional<PcFile> file = PcFile::openForReading(path);
  if (!file) {
    // A name that is no regular file opens, but is refused without an errno.
    problem.file.reason = errno != 0 ? std::strerror(errno) : "not a regular file";
    return problem;
  }
  WaveReadResult read = readWaveInfo(*file);
  if (auto* error = std::get_if<WaveError>(&read)) {
    bool notWave =
        error->kind == WaveError::Kind::NotRiff || error->kind == WaveError::Kind::NotWave;
    problem.kind = notWave ? ImportFileProblem::Kind::NotWave : ImportFileProblem::Kind::BadWave;
    problem.message = error->message;
    return problem;
  }
  ImportEntry entry{path, std::get<WaveInfo>(read), {}, false};
  entry.sizing = sizeForImport(entry.info);
  if (entry.sizing.size == 0) {
    problem.kind = ImportFileProblem::Kind::NoSamples;
    return problem;
  }
  return entry;
}

ImportReport importWaveFiles(Volume& volume, int slot, ImportQuestions& questions) {
  using Status = ImportReport::Status;
  ImportReport report;
  if (!volume.holdsSoundDisk()) return ended(std::move(report), Status::NotSoundDisk);
  if (!isFreeSlot(volume, slot)) {
    return ended(std::move(report), Status::SlotNotFree);
  }

  // Choosing the bank and the files.
  const MemoryCount memory = volume.memoryCount();
  const int freeSlots = countFreeSlots(volume);
  std::optional<int> bank = chooseFreeBank(memory, [&] { return questions.chooseBank(memory); });
  if (!bank) return ended(std::move(report), Status::Cancelled, ImportQuestion::Bank);
  report.bank = *bank;
  report.firstUnit = *bank == 0 ? memory.usedA : memory.usedB;
  const int freeUnits = *bank == 0 ? memory.freeA : memory.freeB;
  ImportBudget budget(uint64_t{kPcmUnitBytes} * static_cast<uint64_t>(freeUnits));

  std::vector<ImportEntry> entries;
  for (bool roomUsedUp = false;;) {
    const int index = static_cast<int>(entries.size());
    std::optional<fs::path> path = questions.chooseFile(index);
    if (!path) return ended(std::move(report), Status::Cancelled, ImportQuestion::File);
    auto read = readImportEntry(*path);
    if (auto* problem = std::get_if<ImportFileProblem>(&read)) {
      if (questions.askBadFile(*problem) == BadFileChoice::Skip) {
        report.skipped.push_back(std::move(*problem));
        continue;
      }
      report.badFile = std::move(*problem);
      return ended(std::move(report), Status::BadFile);
    }
    ImportEntry entry = std::move(std::get<ImportEntry>(read));
    questions.fileSized(index, entry);
    if (!budget.fits(entry.sizing.size)) {
      std::optional<uint64_t> cut = budget.cutSize();
      if (questions.askCut(entry, cut.value_or(0)) != CutChoice::Cut) {
        return ended(std::move(report), Status::Cancelled, ImportQuestion::Cut);
      }
      // Not one sample of this file fits beside the earlier ones.
      if (!cut) return ended(std::move(report), Status::MemoryFull);
      entry.sizing.cutTo(*cut);
      entry.cut = true;
      questions.fileCut(index, entry);
      roomUsedUp = true;
    }
    budget.add(entry.sizing.size);
    entries.push_back(std::move(entry));

    if (roomUsedUp || static_cast<int>(entries.size()) >= freeSlots) break;
    NextChoice next = questions.askNextOrCreate(static_cast<int>(entries.size()));
    if (next == NextChoice::Cancel) {
      return ended(std::move(report), Status::Cancelled, ImportQuestion::NextOrCreate);
    }
    if (next == NextChoice::Create) break;
  }

  // The tone blocks, in the buffers only until the samples are on the disk.
  report.unitCount = budget.unitCount();
  const CatalogueCopy before = CatalogueCopy::of(volume);
  std::vector<StreamedTone> stream;
  stream.reserve(entries.size());
  uint32_t next = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const ImportEntry& entry = entries[k];
    const int toneSlot = k == 0 ? slot : nextFreeSlot(volume);
    uint8_t* block = volume.toneBlock(toneSlot);
    const std::string fileName = entry.path.filename().string();
    const std::string stem = fileName.substr(0, fileName.find('.'));
    ImportedTone made;
    made.slot = toneSlot;
    made.name = cp437FromUtf8(stem);
    made.mainSlot = slot;
    made.rateCode = rateCodeFor(entry.info.sampleRate);
    made.bank = report.bank;
    made.firstUnit = report.firstUnit;
    made.unitCount = report.unitCount;
    made.start = next;
    made.samples = static_cast<uint32_t>(entry.sizing.size / 2);
    made.loopStart = entry.sizing.loopStart;
    made.fromToneFile = readToneFileInto(entry.path.parent_path(), stem, block);
    fillImportedBlock(block, made);
    syncDirectoryEntry(volume, toneSlot);
    next = made.start + made.samples + 1;
    std::optional<uint32_t> forwardLoop;
    const ToneRecord& record = toneRecordAt(block);
    if (record.loopMode == 0) forwardLoop = record.loop.get() - made.start;
    stream.push_back({entry.path, fileName, entry.info, made.samples, forwardLoop});
    report.tones.push_back(std::move(made));
  }

  questions.writingSamples();
  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  StreamResult streamed =
      writeImportStream(volume, stream, report.bank, report.firstUnit, report.unitCount, packed,
                        pcm, questions, &report.outcome);
  if (streamed != StreamResult::Written) {
    // The blocks written are dropped where the source still holds them; the
    // buffers go back to what they were: reading them from a drive that is
    // not ready could fail and leave tones whose samples were never written.
    volume.discard();
    before.restore(volume);
    return ended(std::move(report), Status::SamplesFailed);
  }
  questions.writingCatalogue();
  report.outcome = commitCatalogue(volume, before);
  const Status status = report.outcome.done() ? Status::Imported : Status::CatalogueFailed;
  return ended(std::move(report), status);
}

}  // namespace tonarc
