#include "volume/image_transfer.h"

#include <array>
#include <cstring>
#include <variant>
#include <vector>

#include "volume/new_image_file.h"
#include "volume/open_volume.h"

namespace tonarc {

namespace {

constexpr int kSectorsPerCylinder = kSectorsPerTrack * geometry::kHeads;

CopyResult fileFailed(std::string error) { return {CopyEnd::FileFailed, std::move(error), {}, 0}; }

}  // namespace

std::string_view imageExtension(std::span<const uint8_t, kSectorBytes> header) {
  return std::memcmp(header.data() + 4, "S-50", 4) == 0 ? ".s50" : ".sdk";
}

CopyResult copyFloppyToImage(Volume& floppy, const std::filesystem::path& target,
                             TransferProgress& progress) {
  auto created = NewImageFile::create(target);
  if (auto* error = std::get_if<std::string>(&created)) {
    return fileFailed("Cannot create image file: " + *error);
  }
  NewImageFile& file = std::get<NewImageFile>(created);

  CopyResult result;
  std::array<uint8_t, kCylinderBytes> cylinder{};
  for (int first = 0; first < kDiskSectors; first += kSectorsPerCylinder) {
    // A cylinder at a time; one that fails is read again sector by sector
    // through the usual questions, so that only the bad sector is lost.
    if (!floppy.source().read(first, kSectorsPerCylinder, cylinder).ok()) {
      for (int slot = 0; slot < kSectorsPerCylinder; ++slot) {
        auto into = std::span(cylinder).subspan(static_cast<size_t>(slot) * kSectorBytes, kSectorBytes);
        SectorOutcome outcome = floppy.readSectors(1, first + slot, into);
        if (outcome == SectorOutcome::BadSectorIgnored) {
          ++result.zeroSectors;
        } else if (!outcome.done()) {
          return {outcome.givenUp() ? CopyEnd::Abandoned : CopyEnd::DiskFailed,
                  "Cannot read the floppy: " + outcome.describe(), outcome, result.zeroSectors};
        }
      }
    }
    for (int slot = 0; slot < kSectorsPerCylinder; ++slot) progress.sectorCopied(first + slot);
    // Straight into the new file: it takes its name only once it is whole,
    // so it needs no journal.
    if (!file.write(cylinder)) return fileFailed("Cannot write image file: " + file.error());
  }
  floppy.flush();
  if (auto error = file.commit()) return fileFailed("Cannot save image file: " + *error);
  return result;
}

CopyResult copyImageToFloppy(Volume& image, Volume& floppy, TransferProgress& progress) {
  std::array<uint8_t, kCylinderBytes> cylinder{};
  for (int first = 0; first < kDiskSectors; first += kSectorsPerCylinder) {
    // A cylinder at a time. Past the end of the file this reads zeros. A
    // cylinder the image does not hold whole is read again sector by sector
    // through the usual questions, so that only a missing or damaged sector
    // goes as zeros.
    if (!image.source().read(first, kSectorsPerCylinder, cylinder).ok()) {
      for (int slot = 0; slot < kSectorsPerCylinder; ++slot) {
        auto into = std::span(cylinder).subspan(static_cast<size_t>(slot) * kSectorBytes, kSectorBytes);
        SectorOutcome read = image.readSectors(1, first + slot, into);
        if (read.givenUp()) return {CopyEnd::Abandoned, {}, read, 0};
        if (!read.done() && read != SectorOutcome::BadSectorIgnored) {
          return fileFailed("Cannot read image file: " + read.describe());
        }
      }
    }
    SectorOutcome outcome = floppy.writeSectors(kSectorsPerCylinder, first, cylinder);
    if (!outcome.done()) {
      return {outcome.givenUp() ? CopyEnd::Abandoned : CopyEnd::DiskFailed,
              "Cannot write the floppy: " + outcome.describe(), outcome, 0};
    }
    for (int slot = 0; slot < kSectorsPerCylinder; ++slot) progress.sectorCopied(first + slot);
  }
  // Nothing is said done before it is on the disk.
  SectorOutcome flushed = floppy.flush();
  if (!flushed.done()) {
    return {CopyEnd::DiskFailed, "Cannot write the floppy: " + flushed.describe(), flushed, 0};
  }
  return {};
}

}  // namespace tonarc
