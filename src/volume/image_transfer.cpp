#include "volume/image_transfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <variant>

namespace tonarc {

namespace {

bool givenUp(SectorOutcome outcome, bool writing) {
  return outcome == SectorOutcome::NotReadyCancelled ||
         outcome == SectorOutcome::BadSectorEscaped ||
         (writing && outcome == SectorOutcome::WriteProtectCancelled);
}

// A new, empty file beside target whose name no other file has: the copy
// is written there and renamed when it is whole. The leading dot keeps it out
// of the file chooser while it is not.
std::variant<std::filesystem::path, std::string> createTemporary(
    const std::filesystem::path& target) {
  constexpr int kAttempts = 100;
  for (int k = 0; k < kAttempts; ++k) {
    std::filesystem::path candidate =
        target.parent_path() / ("." + target.filename().string() + ".part" + std::to_string(k));
    errno = 0;
    // "x": fails when the name is taken, so no file of anyone else is reused.
    std::FILE* file = std::fopen(candidate.c_str(), "wbx");
    if (file != nullptr) {
      std::fclose(file);
      return candidate;
    }
    if (errno != EEXIST) return std::string("Cannot create image file: ") + std::strerror(errno);
  }
  return std::string("Cannot create image file: too many unfinished copies in its folder");
}

// Removes the temporary file unless the copy was given its name.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

CopyResult fileFailed(std::string error) { return {CopyEnd::FileFailed, std::move(error)}; }

}  // namespace

std::string_view imageExtension(std::span<const uint8_t, kSectorBytes> header) {
  return std::memcmp(header.data() + 4, "S-50", 4) == 0 ? ".s50" : ".sdk";
}

CopyResult copyFloppyToImage(Drives& drives, SectorIO& io, std::span<uint8_t, kBlockBytes> buffer,
                             const std::filesystem::path& target, TransferProgress& progress) {
  auto created = createTemporary(target);
  if (auto* error = std::get_if<std::string>(&created)) return fileFailed(*error);
  TemporaryFile temporary(std::get<std::filesystem::path>(created));
  auto opened = ImageFile::open(temporary.path());
  if (auto* error = std::get_if<std::string>(&opened)) return fileFailed(*error);
  ImageFile file = std::move(std::get<ImageFile>(opened));

  ActiveDriveScope scope(drives, drives.transfer());
  for (int sector = 0; sector < kDiskSectors; ++sector) {
    int slot = sector % kSectorsPerTrack;
    auto into = buffer.subspan(static_cast<size_t>(slot) * kSectorBytes, kSectorBytes);
    // After Ignore the sector is kept as the drive left it in the buffer.
    if (givenUp(io.readSectors(1, sector, into), false)) return {CopyEnd::Abandoned, {}};
    // A track at a time, so the file is synced 160 times and not 1440.
    if (slot == kSectorsPerTrack - 1) {
      uint64_t offset = uint64_t{kSectorBytes} * (sector - slot);
      if (!file.writeAt(offset, buffer)) return fileFailed("Cannot write image file");
    }
    progress.sectorCopied(sector);
  }
  file.close();

  std::error_code error;
  std::filesystem::rename(temporary.path(), target, error);
  if (error) return fileFailed("Cannot save image file: " + error.message());
  temporary.keep();
  return {};
}

CopyResult copyImageToFloppy(Drives& drives, SectorIO& io, std::span<uint8_t, kBlockBytes> buffer,
                             ImageFile& source, TransferProgress& progress) {
  ActiveDriveScope scope(drives, drives.transfer());
  auto sectorBuffer = buffer.first(kSectorBytes);
  for (int sector = 0; sector < kDiskSectors; ++sector) {
    // Past the end of the file this reads zeros.
    if (!source.readAt(uint64_t{kSectorBytes} * sector, sectorBuffer)) {
      return fileFailed("Cannot read image file");
    }
    if (givenUp(io.writeSectors(1, sector, sectorBuffer), true)) return {CopyEnd::Abandoned, {}};
    progress.sectorCopied(sector);
  }
  return {};
}

}  // namespace tonarc
