#pragma once
// Whole-disk copies between the floppy and a disk image file, sector by
// sector. The floppy is reached through SectorIO with the ActiveDrive on the
// transfer record, so both drive panels keep their sources, open images and
// buffers.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "volume/drive.h"
#include "volume/sector_io.h"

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
};

struct CopyResult {
  CopyEnd end = CopyEnd::Complete;
  std::string error;  // FileFailed: why, in words for the status line
};

// Copies the floppy into a new image file named target. The sectors go to a
// hidden temporary file beside it, which takes target's name only once all
// 1440 are in; a copy that does not complete leaves target as it was and
// removes the temporary file. buffer holds one track.
CopyResult copyFloppyToImage(Drives& drives, SectorIO& io, std::span<uint8_t, kBlockBytes> buffer,
                             const std::filesystem::path& target, TransferProgress& progress);

// Writes an image file onto the floppy. Sectors past the end of a short file
// are written as zeros.
CopyResult copyImageToFloppy(Drives& drives, SectorIO& io, std::span<uint8_t, kBlockBytes> buffer,
                             ImageFile& source, TransferProgress& progress);

}  // namespace tonarc
