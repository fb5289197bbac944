#pragma once
// Whole-disk copies between the floppy and a disk image file, a track at a
// time. The floppy is a volume of its own, so the volumes the panels show
// keep their sources and buffers.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "media/files.h"
#include "volume/volume.h"

namespace tonarc {

// ".s50" for a disk whose header model name begins "S-50", ".sdk" for any other.
std::string_view imageExtension(std::span<const uint8_t, kSectorBytes> header);

// Told of every sector as it is done, so the screen can show progress.
class TransferProgress {
 public:
  virtual ~TransferProgress() = default;
  virtual void sectorCopied(int logicalSector) = 0;
};

enum class CopyEnd : uint8_t {
  Complete,    // all 1440 sectors copied
  Abandoned,   // the user gave up at a floppy prompt
  FileFailed,  // the image file could not be made, read, written or named
  DiskFailed,  // a floppy sector could not be written (or read, for a copy to a file)
};

struct CopyResult {
  CopyEnd end = CopyEnd::Complete;
  std::string error;  // FileFailed, DiskFailed: why, in words for the status line
  SectorOutcome failure;  // Abandoned, DiskFailed: the transfer that ended it
  int zeroSectors = 0;    // floppy sectors the user let pass, copied as zeros
};

// Copies the floppy into a new image file named target. The sectors go to a
// hidden temporary file beside it, which takes target's name only once all
// 1440 are in; a copy that does not complete leaves target as it was and
// removes the temporary file. A sector the user lets pass is copied as zeros.
// A target named *.hfe becomes an HFE image, any other a raw one.
CopyResult copyFloppyToImage(Volume& floppy, const std::filesystem::path& target,
                             TransferProgress& progress);

// Writes a disk image onto the floppy. Sectors past the end of a short file
// are written as zeros; a sector the image lacks (an HFE image's missing or
// damaged sector) is asked about, and written as zeros when let pass. A sector that does not get onto the floppy ends the
// copy, whatever the user answered.
CopyResult copyImageToFloppy(Volume& image, Volume& floppy, TransferProgress& progress);

}  // namespace tonarc
