#include "volume/volume.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>

namespace tonarc {

namespace {

constexpr int kTriesPerSeries = 5;
constexpr int kHeaderReads = 5;

constexpr std::array<std::string_view, 5> kStatusTexts = {
    "All Right!     ", "Writing...     ", "Reading...     ", "Error!!!       ", "Formatting...  ",
};

// A request that stays on the disk and inside its buffer.
bool validRequest(int count, int firstSector, size_t bufferBytes) {
  return count >= 1 && firstSector >= 0 && count <= kDiskSectors &&
         firstSector <= kDiskSectors - count &&
         bufferBytes >= static_cast<size_t>(count) * kSectorBytes;
}

enum class Direction { Read, Write };

SectorOutcome failedWith(SectorOutcome::Kind kind, const BlockStatus& status) {
  SectorOutcome outcome{kind, status.sector, status.bios, status.error};
  outcome.aftermath = status.aftermath;
  return outcome;
}

// Series of tries on a removable disk until one succeeds or the user gives
// up; a file's failure is final at once.
template <typename Try>
SectorOutcome transfer(Volume& volume, SectorPrompts& prompts, Direction direction, Try tryOnce) {
  using Answer = SectorPrompts::Answer;
  BlockSource& source = volume.source();
  if (source.medium() == BlockSource::Medium::File) {
    for (;;) {
      BlockStatus status = tryOnce();
      if (status.ok()) return SectorOutcome::Done;
      // A sector an HFE image records as missing or damaged is asked about
      // as on a floppy; another failure of a file is final.
      const bool defect = source.recordsSectorDefects() && status.error == 0 &&
                          (status.bios == diskstatus::kBadCrc ||
                           status.bios == diskstatus::kSectorNotFound);
      if (!defect) return failedWith(SectorOutcome::Failed, status);
      switch (prompts.askBadSector(volume, status.sector)) {
        case Answer::Left:
          source.reset();
          continue;
        case Answer::Right:
          return failedWith(SectorOutcome::BadSectorIgnored, status);
        case Answer::Escape:
          return failedWith(SectorOutcome::BadSectorEscaped, status);
      }
    }
  }
  for (;;) {
    BlockStatus status;
    for (int i = 0; i < kTriesPerSeries; ++i) {
      status = tryOnce();
      if (status.ok()) return SectorOutcome::Done;
      source.reset();
    }
    if (status.bios == diskstatus::kTimeout) {
      if (prompts.askInsertDisk(volume) == Answer::Left) continue;
      return failedWith(SectorOutcome::NotReadyCancelled, status);
    }
    if (direction == Direction::Write && status.bios == diskstatus::kWriteProtected) {
      if (prompts.askWriteProtected(volume) == Answer::Left) continue;
      return failedWith(SectorOutcome::WriteProtectCancelled, status);
    }
    switch (prompts.askBadSector(volume, status.sector)) {
      case Answer::Left:
        continue;
      case Answer::Right:
        return failedWith(SectorOutcome::BadSectorIgnored, status);
      case Answer::Escape:
        return failedWith(SectorOutcome::BadSectorEscaped, status);
    }
  }
}

}  // namespace

std::string_view driveStatusText(DriveStatusText index) {
  auto i = static_cast<size_t>(index);
  return i < kStatusTexts.size() ? kStatusTexts[i] : std::string_view{};
}

namespace {

std::string_view aftermathWords(WriteAftermath aftermath) {
  switch (aftermath) {
    case WriteAftermath::Unknown: break;
    case WriteAftermath::Unchanged: return "; the image is unchanged";
    case WriteAftermath::PutBack: return "; the image was put back as it was";
    case WriteAftermath::JournalKept:
      return "; a journal is kept beside it, and the next open puts the image back";
    case WriteAftermath::UnnamedWritten:
      return "; only free units of the image were written, and the disk reads as it did";
  }
  return "";
}

}  // namespace

std::string SectorOutcome::describe() const {
  if (kind == Done) return "done";
  if (aftermath != WriteAftermath::Unknown) {
    std::string why = error != 0 ? std::strerror(error) : "the write failed";
    return why + std::string(aftermathWords(aftermath));
  }
  if (kind == NotReadyCancelled || status == diskstatus::kTimeout) return "no disk in the drive";
  std::string where = sector >= 0 ? "sector " + std::to_string(sector) + ": " : std::string();
  if (status == diskstatus::kWriteProtected) {
    return where + (error == EROFS || error == EACCES || error == EPERM || error == EBADF
                        ? "read-only file"
                        : "write-protected disk");
  }
  if (error != 0 && status != diskstatus::kSectorNotFound) return where + std::strerror(error);
  if (status == diskstatus::kSectorNotFound) return where + "sector not found";
  return where + "bad sector";
}

SectorOutcome Volume::readSectors(int count, int firstSector, std::span<uint8_t> buffer) {
  prompts_->showDriveStatus(*this, DriveStatusText::Reading);
  SectorOutcome outcome(SectorOutcome::Failed, firstSector, diskstatus::kSectorNotFound, 0);
  if (validRequest(count, firstSector, buffer.size())) {
    auto run = buffer.first(static_cast<size_t>(count) * kSectorBytes);
    outcome = transfer(*this, *prompts_, Direction::Read,
                       [&] { return source_->read(firstSector, count, run); });
    if (!outcome.done()) std::fill(run.begin(), run.end(), 0);
  }
  prompts_->showDriveStatus(*this, outcome.done() ? DriveStatusText::AllRight : DriveStatusText::Error);
  return outcome;
}

SectorOutcome Volume::writeSectors(int count, int firstSector, std::span<const uint8_t> buffer) {
  return writeThrough(count, firstSector, buffer, false);
}

SectorOutcome Volume::writeUnnamedSectors(int count, int firstSector,
                                          std::span<const uint8_t> buffer) {
  return writeThrough(count, firstSector, buffer, true);
}

SectorOutcome Volume::writeThrough(int count, int firstSector, std::span<const uint8_t> buffer,
                                   bool unnamed) {
  prompts_->showDriveStatus(*this, DriveStatusText::Writing);
  writtenSinceFlush_ = true;
  SectorOutcome outcome(SectorOutcome::Failed, firstSector, diskstatus::kSectorNotFound, 0);
  if (validRequest(count, firstSector, buffer.size())) {
    auto run = buffer.first(static_cast<size_t>(count) * kSectorBytes);
    outcome = transfer(*this, *prompts_, Direction::Write, [&] {
      return unnamed ? source_->writeUnnamed(firstSector, count, run)
                     : source_->write(firstSector, count, run);
    });
  }
  prompts_->showDriveStatus(*this, outcome.done() ? DriveStatusText::AllRight : DriveStatusText::Error);
  return outcome;
}

SectorOutcome Volume::flush() {
  writtenSinceFlush_ = false;
  BlockStatus status = source_->flush();
  if (status.ok()) return SectorOutcome::Done;
  // The writes it was to put on the medium failed after all.
  prompts_->showDriveStatus(*this, DriveStatusText::Error);
  return failedWith(SectorOutcome::Failed, status);
}

SectorOutcome Volume::identify() {
  identified_ = false;
  SectorOutcome last;
  for (int reads = 0; reads < kHeaderReads; ++reads) {
    last = readSectors(1, sectors::kHeader, endian::bytesOf(header));
    if (last == SectorOutcome::BadSectorEscaped) break;  // zeros, without asking again
    if (!last.done()) return last;
    if (header.modelWord() != 0) break;
  }
  identity_ = decodeHeader(header);
  identified_ = true;
  return last;
}

SectorOutcome Volume::readToneAreas() {
  SectorOutcome area = readSectors(8, sectors::kToneParameterArea, endian::bytesOf(toneArea));
  SectorOutcome directory = readSectors(1, sectors::kToneDirectory, endian::bytesOf(toneDirectory));
  return area.done() ? directory : area;
}

SectorOutcome Volume::readToneDirectory() {
  return readSectors(1, sectors::kToneDirectory, endian::bytesOf(toneDirectory));
}

SectorOutcome Volume::writeToneAreas() {
  SectorOutcome directory = writeSectors(1, sectors::kToneDirectory, endian::bytesOf(toneDirectory));
  if (!directory.done()) return directory;
  return writeSectors(8, sectors::kToneParameterArea, endian::bytesOf(toneArea));
}

SectorOutcome Volume::readPatches() {
  return readSectors(kPatchCount * kPatchBytes / kSectorBytes, sectors::kPatchArea,
                     endian::bytesOf(patchArea));
}

SectorOutcome Volume::writePatches() {
  return writeSectors(kPatchCount * kPatchBytes / kSectorBytes, sectors::kPatchArea,
                      endian::bytesOf(patchArea));
}

SectorOutcome Volume::readMemo() { return readSectors(1, sectors::kMemo, endian::bytesOf(memo)); }

SectorOutcome Volume::writeMemo(const MemoLines& lines) {
  packMemo(lines, memo);
  return writeSectors(1, sectors::kMemo, endian::bytesOf(memo));
}

}  // namespace tonarc
