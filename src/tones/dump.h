#pragma once
// Z without a screen: the whole sample memory of a disk, both banks, as one
// raw WAVE file. It ignores the tone catalogue, so it gives the samples of a
// disk whose tone data is damaged or missing.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tones/answers.h"
#include "tones/file_problem.h"
#include "volume/volume.h"

namespace tonarc {

// 16-bit mono at 30 kHz: every SampleBlock of sectors 144-1439 in order.
constexpr int kDumpBlocks = 2 * kUnitsPerBank * kSectorsPerUnit / kSectorsPerBlock;  // 144
constexpr uint32_t kDumpRate = 30000;

class DumpQuestions {
 public:
  virtual ~DumpQuestions() = default;
  virtual OverwriteChoice askOverwrite(const std::filesystem::path& file) = 0;
  // Before block `index` of kDumpBlocks is read.
  virtual void readingBlock(int index) { (void)index; }
};

struct DumpReport {
  enum class Status : uint8_t {
    Written,
    Cancelled,   // Keep at the overwrite question, or the user gave up waiting for the disk
                 // (`outcome`); an earlier file of the name stays
    FileFailed,  // `file` says why; an earlier file of the name stays
  };
  Status status = Status::Written;
  // The file written (or meant to be): a numbered name after NewName.
  std::filesystem::path path;
  SectorOutcome outcome;
  std::optional<FileProblem> file;
  int zeroBlocks = 0;  // blocks that could not be read, written as silence

  bool done() const { return status == Status::Written; }
};

// Writes the dump to `path`, growing under a hidden name beside it; when
// `path` is taken, asks whether to replace it, write under the first free
// numbered name beside it (repair-2.wav) or keep it.
DumpReport dumpBanks(Volume& volume, const std::filesystem::path& path, DumpQuestions& questions);

}  // namespace tonarc
