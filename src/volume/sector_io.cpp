#include "volume/sector_io.h"

#include <array>

namespace tonarc {

namespace {

constexpr int kTriesPerSeries = 5;

constexpr std::array<std::string_view, 5> kStatusTexts = {
    "All Right!     ", "Writing...     ", "Reading...     ", "Error!!!       ", "Formatting...  ",
};

bool transferred(uint8_t status) {
  return status == diskstatus::kOk || status == diskstatus::kCorrected;
}

// A request that stays on the disk and inside its buffer.
bool validRequest(int count, int firstSector, size_t bufferBytes) {
  return count >= 1 && firstSector >= 0 && firstSector + count <= kDiskSectors &&
         bufferBytes >= static_cast<size_t>(count) * kSectorBytes;
}

enum class Direction { Read, Write };

// Series of tries on the floppy until one succeeds or the user gives up.
template <typename Try>
SectorOutcome floppyTransfer(Diskette& diskette, SectorPrompts& prompts, Direction direction,
                             Try tryOnce) {
  using Answer = SectorPrompts::Answer;
  for (;;) {
    uint8_t status = diskstatus::kOk;
    for (int i = 0; i < kTriesPerSeries; ++i) {
      status = tryOnce();
      if (transferred(status)) return SectorOutcome::Done;
      diskette.reset();
    }
    if (status == diskstatus::kTimeout) {
      if (prompts.askInsertDisk() == Answer::Left) continue;
      return SectorOutcome::NotReadyCancelled;
    }
    if (direction == Direction::Write && status == diskstatus::kWriteProtected) {
      if (prompts.askWriteProtected() == Answer::Left) continue;
      return SectorOutcome::WriteProtectCancelled;
    }
    switch (prompts.askBadSector()) {
      case Answer::Left:
        continue;
      case Answer::Right:
        return SectorOutcome::BadSectorIgnored;
      case Answer::Escape:
        return SectorOutcome::BadSectorEscaped;
    }
  }
}

}  // namespace

std::string_view driveStatusText(DriveStatusText index) {
  auto i = static_cast<size_t>(index);
  return i < kStatusTexts.size() ? kStatusTexts[i] : std::string_view{};
}

SectorOutcome SectorIO::readSectors(int count, int firstSector, std::span<uint8_t> buffer) {
  DriveRecord& drive = drives_.active();
  bool indicator = !drive.isTransfer;
  if (indicator) prompts_.showDriveStatus(drive, DriveStatusText::Reading);

  // A closed image, a failed file call or a request off the disk fails, so
  // no caller takes the buffer for what the disk holds.
  SectorOutcome outcome = SectorOutcome::BadSectorIgnored;
  if (validRequest(count, firstSector, buffer.size())) {
    auto run = buffer.first(static_cast<size_t>(count) * kSectorBytes);
    if (drive.sourceKind == SourceKind::Floppy) {
      Chs chs = chsOfSector(firstSector);
      outcome = floppyTransfer(diskette_, prompts_, Direction::Read,
                               [&] { return diskette_.read(chs, count, run); });
    } else if (drive.image.readAt(uint64_t{kSectorBytes} * firstSector, run)) {
      outcome = SectorOutcome::Done;
    }
  }

  if (indicator) {
    prompts_.showDriveStatus(
        drive, outcome == SectorOutcome::Done ? DriveStatusText::AllRight : DriveStatusText::Error);
  }
  return outcome;
}

SectorOutcome SectorIO::writeSectors(int count, int firstSector, std::span<const uint8_t> buffer) {
  DriveRecord& drive = drives_.active();
  bool indicator = !drive.isTransfer;
  if (indicator) prompts_.showDriveStatus(drive, DriveStatusText::Writing);

  SectorOutcome outcome = SectorOutcome::BadSectorIgnored;
  if (validRequest(count, firstSector, buffer.size())) {
    auto run = buffer.first(static_cast<size_t>(count) * kSectorBytes);
    if (drive.sourceKind == SourceKind::Floppy) {
      Chs chs = chsOfSector(firstSector);
      outcome = floppyTransfer(diskette_, prompts_, Direction::Write,
                               [&] { return diskette_.write(chs, count, run); });
    } else if (drive.image.writeAt(uint64_t{kSectorBytes} * firstSector, run)) {
      outcome = SectorOutcome::Done;
    }
  }

  if (indicator) {
    prompts_.showDriveStatus(
        drive, outcome == SectorOutcome::Done ? DriveStatusText::AllRight : DriveStatusText::Error);
  }
  return outcome;
}

}  // namespace tonarc
