#pragma once
// P without a screen: a tone to the PC as a WAVE file with its loop and a
// tone file of its parameters, both named after the tone.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tones/answers.h"
#include "tones/file_problem.h"
#include "volume/volume.h"
#include "wave/wave_export.h"

namespace tonarc {

// The export asks these in this order: the extent (a main tone only), then,
// once, when either of the two files exists already (naming the first that
// does): replace them, write both under a new name, or keep them.
class ExportQuestions {
 public:
  virtual ~ExportQuestions() = default;
  virtual ExtentChoice chooseExtent() = 0;
  virtual OverwriteChoice askOverwrite(const std::filesystem::path& file) = 0;

  virtual void writingWave(const std::filesystem::path& file) { (void)file; }
  // How the WAVE file ended, before the tone file is written.
  virtual void waveFinished(const std::optional<FileProblem>& problem) { (void)problem; }
  virtual void writingToneFile(const std::filesystem::path& file) { (void)file; }
};

enum class ExportQuestion : uint8_t { None, Extent, Overwrite, Disk };

struct ExportReport {
  enum class Status : uint8_t {
    Exported,      // both files written
    NotSoundDisk,  // nothing done
    NoTone,        // the slot is free, or names no bank; nothing done
    Cancelled,     // at `cancelledAt`; an earlier file of the name stays
    FileFailed,    // `wave` or `toneFile` says which and why; the other may be written
  };
  Status status = Status::Exported;
  ExportQuestion cancelledAt = ExportQuestion::None;
  // Disk: the transfer the user gave up at.
  SectorOutcome outcome;
  // The files written (or meant to be): numbered names after NewName.
  std::filesystem::path wavePath;
  std::filesystem::path tonePath;
  std::optional<FileProblem> wave;
  std::optional<FileProblem> toneFile;
  ExportPlan plan;

  bool done() const { return status == Status::Exported; }
};

// The tone of `slot` into `directory`: BASE.wav (its whole area or its own
// range) and BASE.ton (the parameters of its main tone), BASE made from the
// tone's name (exportBaseName), or the first free numbered name
// (numberedName) after NewName. The WAVE file grows under a hidden name and
// takes its name only when complete; when it fails, the tone file is still
// written. The folder is flushed once, after both files (Now), or by the
// caller that writes more of them into it (ByCaller), or, for a staging
// folder, both files' bytes and names by its publish() (Staged).
ExportReport exportToneFiles(Volume& volume, int slot, const std::filesystem::path& directory,
                             ExportQuestions& questions, FolderSync folder = FolderSync::Now);

}  // namespace tonarc
