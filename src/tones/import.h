#pragma once
// Ins without a screen: WAVE files become one main tone and its subtones in
// the first free units of bank A or B, the samples one stream from there,
// with a tone file's parameters where one lies beside a WAVE file. The
// catalogue reaches the disk only after every sample block has.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tones/answers.h"
#include "tones/file_problem.h"
#include "volume/volume.h"
#include "wave/wave_import.h"
#include "wave/wave_reader.h"

namespace tonarc {

// One file as the import sizes it.
struct ImportEntry {
  std::filesystem::path path;
  WaveInfo info;
  ImportSizing sizing;
  bool cut = false;  // sizing keeps only what fitted
};

// A file that cannot become a tone.
struct ImportFileProblem {
  enum class Kind : uint8_t {
    CannotOpen,  // file.error says why
    NotWave,     // not RIFF, or RIFF of another form
    BadWave,     // a WAVE file this program cannot read: message says why
    NoSamples,
  };
  Kind kind = Kind::CannotOpen;
  FileProblem file;
  std::string message;  // the WAVE reader's words, for BadWave
  std::string describe() const;
};

enum class NextChoice : uint8_t { Next, Create, Cancel };
enum class BadFileChoice : uint8_t { Skip, Stop };

// The questions of an import and what it tells while it works. The import
// asks them in this order: the bank (only when both banks have room), then
// for each file its path, whether to cut it when it does not fit, and while
// slots and room remain whether another file follows.
class ImportQuestions : public ImportProgress {
 public:
  virtual BankChoice chooseBank(const MemoryCount& memory) = 0;
  // The file of the tone numbered `index` (0: the main tone); none gives the
  // import up.
  virtual std::optional<std::filesystem::path> chooseFile(int index) = 0;
  // The file does not fit beside the earlier ones; `bytesThatFit` (0: not one
  // sample) is what a Cut keeps of it.
  virtual CutChoice askCut(const ImportEntry& entry, uint64_t bytesThatFit) = 0;
  virtual NextChoice askNextOrCreate(int filesChosen) = 0;
  // Skip leaves the file out and asks for the next one in its place.
  virtual BadFileChoice askBadFile(const ImportFileProblem& problem) = 0;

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
enum class ImportQuestion : uint8_t { None, Bank, File, Cut, NextOrCreate, BadFile };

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

// How a file would be imported: read and sized, or why not.
std::variant<ImportEntry, ImportFileProblem> readImportEntry(const std::filesystem::path& path);

}  // namespace tonarc
