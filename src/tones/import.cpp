#include "tones/import.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "terminal/cp437.h"
#include "media/files.h"
#include "tones/catalogue_commit.h"
#include "tones/listing.h"
#include "wave/pc_file.h"
#include "wave/sound_file.h"
#include "volume/tone_record.h"
#include "wave/tone_file.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

// The tone file beside a sound file: its base name with ".ton", in any
// case, from the folder's one scan of the command.
bool readToneFileInto(FolderScans& folders, const fs::path& dir, const std::string& stem,
                      ToneRecord& record) {
  std::optional<std::string> name = folders.of(dir).findIgnoringCase(stem + ".ton");
  if (!name) return false;
  std::optional<PcFile> file = PcFile::openForReading(dir / *name);
  if (!file) return false;
  std::array<uint8_t, kToneFileBytes> bytes{};
  size_t got = file->readAt(0, bytes);
  return readToneFile(std::span(bytes).first(got), record);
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

enum class Fitting : uint8_t { Fits, Cut, TooBig, NoRoom };

// Whether a file fits in the bank's room beside the files before it, and
// if not, whether a Cut keeps some of it (the entry is then cut).
Fitting fitIntoBudget(ImportEntry& entry, const ImportBudget& budget, ImportQuestions& questions,
                      int index) {
  if (budget.fits(entry.sizing.size)) return Fitting::Fits;
  std::optional<uint64_t> cut = budget.cutSize();
  if (questions.askCut(entry, cut.value_or(0)) != CutChoice::Cut) return Fitting::TooBig;
  if (!cut) return Fitting::NoRoom;
  entry.sizing.cutTo(*cut);
  entry.cut = true;
  questions.fileCut(index, entry);
  return Fitting::Cut;
}

ImportReport ended(ImportReport report, ImportReport::Status status,
                   ImportQuestion question = ImportQuestion::None) {
  report.status = status;
  report.cancelledAt = question;
  return report;
}

}  // namespace

std::string ImportFileProblem::reason() const {
  switch (kind) {
    case Kind::CannotOpen:
      return "cannot open: " + file.reason;
    case Kind::NotSound: {
      // The library's words end in a full stop, which the parenthesis closes.
      std::string_view why = message;
      if (!why.empty() && why.back() == '.') why.remove_suffix(1);
      return "not a sound file (" + std::string(why) + ")";
    }
    case Kind::CannotDecode:
      return message;
    case Kind::TooBig:
      return "too big for the room left in the bank";
    case Kind::NoRoom:
      return "no room is left for it in the bank";
    case Kind::NoSamples:
      break;
  }
  return "the file holds no samples";
}

std::string ImportFileProblem::describe() const { return file.path.string() + ": " + reason(); }

std::variant<SoundFile, ImportFileProblem> openImportFile(const fs::path& path) {
  ImportFileProblem problem;
  problem.file = {path, FileProblem::Step::Open, {}};
  errno = 0;
  std::optional<PcFile> file = PcFile::openForReading(path);
  if (!file) {
    // A name that is no regular file opens, but is refused without an errno.
    problem.file.reason = errno != 0 ? std::strerror(errno) : "not a regular file";
    return problem;
  }
  auto read = SoundFile::open(std::make_unique<PcFile>(std::move(*file)));
  if (auto* error = std::get_if<SoundError>(&read)) {
    switch (error->kind) {
      case SoundError::Kind::CannotOpen:
        problem.file.reason = error->message;
        break;
      case SoundError::Kind::NotSound:
        problem.kind = ImportFileProblem::Kind::NotSound;
        break;
      case SoundError::Kind::Unsupported:
      case SoundError::Kind::Damaged:
        problem.kind = ImportFileProblem::Kind::CannotDecode;
        break;
    }
    problem.message = error->message;
    return problem;
  }
  if (std::get<SoundFile>(read).info().frames == 0) {
    problem.kind = ImportFileProblem::Kind::NoSamples;
    return problem;
  }
  return std::move(std::get<SoundFile>(read));
}

std::variant<SoundInfo, ImportFileProblem> readImportInfo(const fs::path& path) {
  auto opened = openImportFile(path);
  if (auto* problem = std::get_if<ImportFileProblem>(&opened)) return std::move(*problem);
  return std::get<SoundFile>(opened).info();
}

ImportOptions importOptionsFor(const SoundInfo& info, std::optional<RateChoice> rate,
                               std::optional<ChannelChoice> channels, Rounding rounding) {
  ImportOptions options;
  options.channels = channels == ChannelChoice::Mix ? ChannelUse::Mix : ChannelUse::First;
  options.rounding = rounding;
  if (!isToneRate(info.sampleRate) && (rate == RateChoice::To30k || rate == RateChoice::To15k)) {
    options.resampling = Resampling::ToToneRate;
    options.toneRate = rate == RateChoice::To15k ? 15000 : 30000;
  }
  return options;
}

namespace {

// The entry of a file read, sized with its options; a file that keeps no
// sample at the tone's rate is refused.
std::variant<ImportEntry, ImportFileProblem> sizedEntry(const fs::path& path, SoundInfo info,
                                                        const ImportOptions& options) {
  ImportEntry entry{path, std::move(info), options, {}, false, nullptr};
  entry.sizing = sizeForImport(entry.info, options);
  if (entry.sizing.size == 0) {
    ImportFileProblem problem;
    problem.kind = ImportFileProblem::Kind::NoSamples;
    problem.file = {path, FileProblem::Step::Open, {}};
    return problem;
  }
  return entry;
}

}  // namespace

std::variant<ImportEntry, ImportFileProblem> readImportEntry(const fs::path& path,
                                                             const ImportOptions& options) {
  auto read = readImportInfo(path);
  if (auto* problem = std::get_if<ImportFileProblem>(&read)) return std::move(*problem);
  return sizedEntry(path, std::move(std::get<SoundInfo>(read)), options);
}

namespace {

// Where the user or a file ended the import before anything was written.
struct Ending {
  ImportReport::Status status;
  ImportQuestion question = ImportQuestion::None;
};

// Files asked for, read and sized within the budget until the user creates
// the tone, the slots or the room run out, or the import ends; the files
// left out go into the report.
std::optional<Ending> chooseEntries(ImportQuestions& questions, ImportBudget& budget,
                                    int freeSlots, ImportReport& report,
                                    std::vector<ImportEntry>& entries) {
  using Status = ImportReport::Status;
  std::optional<RateChoice> rate;
  std::optional<ChannelChoice> channels;
  // A file read and sized with the answers so far, asking those it needs
  // that were not yet given; or the question the user gave up at.
  auto readEntry =
      [&](const fs::path& path) -> std::variant<ImportEntry, ImportFileProblem, ImportQuestion> {
    std::shared_ptr<SoundFile> file = questions.takeOpenedFile(path);
    if (!file) {
      auto opened = openImportFile(path);
      if (auto* problem = std::get_if<ImportFileProblem>(&opened)) return std::move(*problem);
      file = std::make_shared<SoundFile>(std::move(std::get<SoundFile>(opened)));
    }
    SoundInfo sound = file->info();
    if (!rate && !isToneRate(sound.sampleRate)) {
      rate = questions.chooseRate(path, sound);
      if (rate == RateChoice::Cancel) return ImportQuestion::Rate;
    }
    if (!channels && sound.channels > 1) {
      channels = questions.chooseChannels(path, sound);
      if (channels == ChannelChoice::Cancel) return ImportQuestion::Channels;
    }
    const ImportOptions options = importOptionsFor(sound, rate, channels, questions.rounding());
    auto sized = sizedEntry(path, std::move(sound), options);
    if (auto* problem = std::get_if<ImportFileProblem>(&sized)) return std::move(*problem);
    std::get<ImportEntry>(sized).sound = std::move(file);
    return std::move(std::get<ImportEntry>(sized));
  };

  for (;;) {
    const int index = static_cast<int>(entries.size());
    std::optional<fs::path> path = questions.chooseFile(index);
    if (!path) return Ending{Status::Cancelled, ImportQuestion::File};
    auto read = readEntry(*path);
    if (auto* question = std::get_if<ImportQuestion>(&read)) {
      return Ending{Status::Cancelled, *question};
    }
    if (auto* problem = std::get_if<ImportFileProblem>(&read)) {
      if (questions.askBadFile(*problem) == BadFileChoice::Stop) {
        report.badFile = std::move(*problem);
        return Ending{Status::BadFile};
      }
      report.skipped.push_back(std::move(*problem));
      // Nothing chosen yet: the next file takes its place at once.
      if (entries.empty()) continue;
    } else {
      ImportEntry entry = std::move(std::get<ImportEntry>(read));
      questions.fileSized(index, entry);
      const Fitting fitting = fitIntoBudget(entry, budget, questions, index);
      if (fitting == Fitting::Fits || fitting == Fitting::Cut) {
        budget.add(entry.sizing.size);
        entries.push_back(std::move(entry));
        if (fitting == Fitting::Cut || static_cast<int>(entries.size()) >= freeSlots) {
          return std::nullopt;
        }
      } else {
        // The file is left out: the user would not cut it, or nothing of it
        // fits beside the earlier ones, which may go on alone.
        const bool noRoom = fitting == Fitting::NoRoom;
        ImportFileProblem leftOut;
        leftOut.kind = noRoom ? ImportFileProblem::Kind::NoRoom : ImportFileProblem::Kind::TooBig;
        leftOut.file = {*path, FileProblem::Step::Open, {}};
        if ((noRoom && entries.empty()) || questions.askBadFile(leftOut) == BadFileChoice::Stop) {
          return noRoom ? Ending{Status::MemoryFull} : Ending{Status::Cancelled, ImportQuestion::Cut};
        }
        report.skipped.push_back(std::move(leftOut));
        if (noRoom) return std::nullopt;  // the room is used up
        if (entries.empty()) continue;
      }
    }

    NextChoice next = questions.askNextOrCreate(static_cast<int>(entries.size()));
    if (next == NextChoice::Cancel) return Ending{Status::Cancelled, ImportQuestion::NextOrCreate};
    if (next == NextChoice::Create) return std::nullopt;
  }
}

// The entries' tone blocks, the first in `slot` and the others in the next
// free slots, in the buffers only (until the samples are on the disk), with
// a tone file's parameters where one lies beside a sound file; the stream
// that writes their samples one after the other.
std::vector<StreamedTone> placeTones(Volume& volume, int slot,
                                     const std::vector<ImportEntry>& entries,
                                     FolderScans& folders, ImportReport& report) {
  std::vector<StreamedTone> stream;
  stream.reserve(entries.size());
  uint32_t next = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const ImportEntry& entry = entries[k];
    const int toneSlot = k == 0 ? slot : nextFreeSlot(volume);
    ToneRecord& record = volume.tone(toneSlot);
    const std::string fileName = entry.path.filename().string();
    const std::string stem = fileName.substr(0, fileName.find('.'));
    ImportedTone made;
    made.slot = toneSlot;
    made.name = cp437FromUtf8(stem);
    made.mainSlot = slot;
    made.rateCode = rateCodeFor(entry.sizing.rate);
    made.bank = report.bank;
    made.firstUnit = report.firstUnit;
    made.unitCount = report.unitCount;
    made.start = next;
    made.samples = static_cast<uint32_t>(entry.sizing.size / 2);
    made.loopStart = entry.sizing.loopStart;
    made.fromToneFile = readToneFileInto(folders, entry.path.parent_path(), stem, record);
    fillImportedBlock(record, made);
    volume.syncDirectoryEntry(toneSlot);
    next = made.start + made.samples + 1;
    std::optional<uint32_t> forwardLoop;
    if (record.loopMode == 0) forwardLoop = record.loop.get() - made.start;
    stream.emplace_back(entry.path, fileName, made.samples, forwardLoop, entry.options);
    stream.back().opened = entry.sound;
    report.tones.push_back(std::move(made));
  }
  return stream;
}

}  // namespace

ImportReport importWaveFiles(Volume& volume, int slot, ImportQuestions& questions) {
  FolderScans folders;
  return importWaveFiles(volume, slot, questions, folders);
}

ImportReport importWaveFiles(Volume& volume, int slot, ImportQuestions& questions,
                             FolderScans& folders) {
  using Status = ImportReport::Status;
  ImportReport report;
  if (!volume.holdsSoundDisk()) return ended(std::move(report), Status::NotSoundDisk);
  if (!isFreeSlot(volume, slot)) return ended(std::move(report), Status::SlotNotFree);

  // Choosing the bank and the files.
  const MemoryCount memory = volume.memoryCount();
  std::optional<int> bank = chooseFreeBank(memory, [&] { return questions.chooseBank(memory); });
  if (!bank) return ended(std::move(report), Status::Cancelled, ImportQuestion::Bank);
  report.bank = *bank;
  report.firstUnit = *bank == 0 ? memory.usedA : memory.usedB;
  const int freeUnits = *bank == 0 ? memory.freeA : memory.freeB;
  ImportBudget budget(uint64_t{kPcmUnitBytes} * static_cast<uint64_t>(freeUnits));
  std::vector<ImportEntry> entries;
  if (auto ending = chooseEntries(questions, budget, countFreeSlots(volume), report, entries)) {
    return ended(std::move(report), ending->status, ending->question);
  }

  report.unitCount = budget.unitCount();
  const CatalogueCopy before = CatalogueCopy::of(volume);
  const std::vector<StreamedTone> stream = placeTones(volume, slot, entries, folders, report);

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
