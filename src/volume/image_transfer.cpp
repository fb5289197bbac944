#include "volume/image_transfer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <variant>

namespace tonarc {

namespace {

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

CopyResult fileFailed(std::string error) { return {CopyEnd::FileFailed, std::move(error), {}, 0}; }

}  // namespace

std::string_view imageExtension(std::span<const uint8_t, kSectorBytes> header) {
  return std::memcmp(header.data() + 4, "S-50", 4) == 0 ? ".s50" : ".sdk";
}

CopyResult copyFloppyToImage(Volume& floppy, const std::filesystem::path& target,
                             TransferProgress& progress) {
  auto created = createTemporary(target);
  if (auto* error = std::get_if<std::string>(&created)) return fileFailed(*error);
  TemporaryFile temporary(std::get<std::filesystem::path>(created));
  auto opened = ImageFile::open(temporary.path());
  if (auto* error = std::get_if<std::string>(&opened)) return fileFailed(*error);
  ImageFile file = std::move(std::get<ImageFile>(opened));

  CopyResult result;
  std::array<uint8_t, kBlockBytes> track{};
  for (int first = 0; first < kDiskSectors; first += kSectorsPerTrack) {
    // A track at a time; a track that fails is read again sector by sector
    // through the usual questions, so that only the bad sector is lost.
    if (!floppy.source().read(first, kSectorsPerTrack, track).ok()) {
      for (int slot = 0; slot < kSectorsPerTrack; ++slot) {
        auto into = std::span(track).subspan(static_cast<size_t>(slot) * kSectorBytes, kSectorBytes);
        SectorOutcome outcome = floppy.readSectors(1, first + slot, into);
        if (outcome == SectorOutcome::BadSectorIgnored) {
          ++result.zeroSectors;
        } else if (!outcome.done()) {
          return {outcome.givenUp() ? CopyEnd::Abandoned : CopyEnd::DiskFailed,
                  "Cannot read the floppy: " + outcome.describe(), outcome, result.zeroSectors};
        }
      }
    }
    for (int slot = 0; slot < kSectorsPerTrack; ++slot) progress.sectorCopied(first + slot);
    // Straight into the new file: it takes its name only once it is whole,
    // so it needs no journal.
    if (!file.writeAt(uint64_t{kSectorBytes} * static_cast<uint64_t>(first), track)) {
      return fileFailed(std::string("Cannot write image file: ") + std::strerror(errno));
    }
  }
  floppy.flush();
  BlockStatus flushed = file.flush();
  if (!flushed.ok()) {
    return fileFailed(std::string("Cannot write image file: ") + std::strerror(flushed.error));
  }
  file.close();

  std::error_code error;
  std::filesystem::rename(temporary.path(), target, error);
  if (error) return fileFailed("Cannot save image file: " + error.message());
  temporary.keep();
  return result;
}

CopyResult copyImageToFloppy(BlockSource& source, Volume& floppy, TransferProgress& progress) {
  std::array<uint8_t, kBlockBytes> track{};
  for (int first = 0; first < kDiskSectors; first += kSectorsPerTrack) {
    // Past the end of the file this reads zeros.
    if (!source.read(first, kSectorsPerTrack, track).ok()) return fileFailed("Cannot read image file");
    SectorOutcome outcome = floppy.writeSectors(kSectorsPerTrack, first, track);
    if (!outcome.done()) {
      return {outcome.givenUp() ? CopyEnd::Abandoned : CopyEnd::DiskFailed,
              "Cannot write the floppy: " + outcome.describe(), outcome, 0};
    }
    for (int slot = 0; slot < kSectorsPerTrack; ++slot) progress.sectorCopied(first + slot);
  }
  // Nothing is said done before it is on the disk.
  SectorOutcome flushed = floppy.flush();
  if (!flushed.done()) {
    return {CopyEnd::DiskFailed, "Cannot write the floppy: " + flushed.describe(), flushed, 0};
  }
  return {};
}

}  // namespace tonarc
