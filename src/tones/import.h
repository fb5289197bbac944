#pragma once
// Ins without a screen: sound files become one main tone and its subtones in
// the first free units of bank A or B, the samples one stream from there,
// with a tone file's parameters where one lies beside a sound file. The
// catalogue reaches the disk only after every sample block has.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "media/files.h"
#include "tones/answers.h"
#include "tones/file_problem.h"
#include "volume/volume.h"
#include "wave/sound_file.h"
#include "wave/sound_samples.h"
#include "wave/wave_import.h"

namespace tonarc {

// One file as the import sizes it.
struct ImportEntry {
  std::filesystem::path path;
  SoundInfo info;
  ImportOptions options;  // how its samples become the tone's
  ImportSizing sizing;
  bool cut = false;  // sizing keeps only what fitted
  // The file open at its first frame, which the writing of its samples
  // takes; none for an entry only sized.
  std::shared_ptr<SoundFile> sound;
};

// A file that cannot become a tone.
struct ImportFileProblem {
  enum class Kind : uint8_t {
    CannotOpen,    // file.reason says why
    NotSound,      // no sound file format the reader knows
    CannotDecode,  // a sound file the reader cannot decode: message says why
    NoSamples,
    TooBig,  // it does not fit beside the files before it, and the user would not cut it
    NoRoom,  // not one sample of it fits beside the files before it
  };
  Kind kind = Kind::CannotOpen;
  FileProblem file;
  std::string message;  // the reader's words, for NotSound and CannotDecode
  // Why, without the file's name: "not a sound file (...)".
  std::string reason() const;
  // The file's path and why.
  std::string describe() const;
};

enum class NextChoice : uint8_t { Next, Create, Cancel };
enum class BadFileChoice : uint8_t { Skip, Stop };

// A rate a tone plays at: a file recorded at it keeps its samples, and its
// pitch, whatever was answered about other rates.
constexpr bool isToneRate(uint32_t rate) { return rate == 30000 || rate == 15000; }

// The questions of an import and what it tells while it works. The import
// asks them in this order: the bank (only when both banks have room), then
// for each file its path, how its samples are taken (each question once an
// import, at the first file where the answer matters), whether to cut it
// when it does not fit, and while slots and room remain whether another
// file follows.
class ImportQuestions : public ImportProgress {
 public:
  virtual BankChoice chooseBank(const MemoryCount& memory) = 0;
  // The file of the tone numbered `index` (0: the main tone); none gives the
  // import up.
  virtual std::optional<std::filesystem::path> chooseFile(int index) = 0;
  // At the first file whose rate is no tone rate; the answer holds for every
  // such file of the import.
  virtual RateChoice chooseRate(const std::filesystem::path& file, const SoundInfo& info) = 0;
  // At the first file of more than one channel; the answer holds for every
  // such file of the import.
  virtual ChannelChoice chooseChannels(const std::filesystem::path& file,
                                       const SoundInfo& info) = 0;
  // The file does not fit beside the earlier ones; `bytesThatFit` (0: not one
  // sample) is what a Cut keeps of it.
  virtual CutChoice askCut(const ImportEntry& entry, uint64_t bytesThatFit) = 0;
  virtual NextChoice askNextOrCreate(int filesChosen) = 0;
  // A file that cannot be imported, or one left out at the cut: Skip goes
  // on without it, to the next file in its place, or with files already
  // chosen to the question whether another follows (straight to the
  // writing, when no room is left).
  virtual BadFileChoice askBadFile(const ImportFileProblem& problem) = 0;
  // How resampled sound becomes 12-bit words, for every file of the import.
  // Not a question: the nearest word, unless the caller wants dither.
  virtual Rounding rounding() { return Rounding::Nearest; }
  // The file at `path`, when the caller opened it already (to size it
  // before the import), at its first frame: the import takes it and opens
  // the file only where none is given.
  virtual std::shared_ptr<SoundFile> takeOpenedFile(const std::filesystem::path& path) {
    (void)path;
    return nullptr;
  }

  // The file of tone `index` was read and sized.
  virtual void fileSized(int index, const ImportEntry& entry) { (void)index, (void)entry; }
  // ... and cut to the room that was left.
  virtual void fileCut(int index, const ImportEntry& entry) { (void)index, (void)entry; }
  // Every file is chosen; the sample blocks are written next.
  virtual void writingSamples() {}
  // While each file's samples are written.
  void readingFile(std::string_view name) override { (void)name; }
  virtual void writingCatalogue() {}
};

// Which question the user gave up at.
enum class ImportQuestion : uint8_t {
  None,
  Bank,
  File,
  Rate,
  Channels,
  Cut,
  NextOrCreate,
  BadFile
};

struct ImportReport {
  enum class Status : uint8_t {
    Imported,       // samples and catalogue written and flushed
    NotSoundDisk,   // nothing done
    SlotNotFree,    // nothing done
    Cancelled,      // at `cancelledAt`; nothing written
    MemoryFull,     // a Cut would keep no sample; nothing written
    BadFile,        // `badFile`; nothing written
    SamplesFailed,  // a sample block did not reach the disk (`outcome`); the catalogue is as it was
    CatalogueFailed,  // the catalogue write-back or the flush did not get through (`outcome`)
  };
  Status status = Status::Imported;
  ImportQuestion cancelledAt = ImportQuestion::None;
  std::optional<ImportFileProblem> badFile;
  SectorOutcome outcome;  // the transfer that failed
  int bank = 0;
  int firstUnit = 0;
  int unitCount = 0;
  std::vector<ImportedTone> tones;         // the tones made, main tone first
  std::vector<ImportFileProblem> skipped;  // files left out at Skip

  bool done() const { return status == Status::Imported; }
};

// Imports into `slot` (free) of a W-30 or S-550 Sound & Song disk, the
// volume's catalogue buffers as read. On any failure the buffers end as the
// disk is.
ImportReport importWaveFiles(Volume& volume, int slot, ImportQuestions& questions);
// The same, the tone files beside the sound files looked up in `folders`:
// a caller that has read the sound files' folder already passes its scan.
ImportReport importWaveFiles(Volume& volume, int slot, ImportQuestions& questions,
                             FolderScans& folders);

// What a file is, as the import reads it before asking anything, or why it
// cannot be imported.
std::variant<SoundInfo, ImportFileProblem> readImportInfo(const std::filesystem::path& path);
// The same, the file kept open at its first frame.
std::variant<SoundFile, ImportFileProblem> openImportFile(const std::filesystem::path& path);

// How a file would be imported with the given options: read and sized, or
// why not.
std::variant<ImportEntry, ImportFileProblem> readImportEntry(const std::filesystem::path& path,
                                                             const ImportOptions& options = {});

// The options a file is imported with, from the answers of the import so
// far: a file at a tone rate keeps its samples; one of another rate is
// resampled unless the answer was Keep; the mix only where it was chosen.
ImportOptions importOptionsFor(const SoundInfo& info, std::optional<RateChoice> rate,
                               std::optional<ChannelChoice> channels,
                               Rounding rounding = Rounding::Nearest);

}  // namespace tonarc
