#pragma once
// What one sector transfer of a volume came to, and what the disk model asks
// of the user when a transfer fails: the questions go through SectorPrompts,
// which the caller implements (dialogs on the screen, a policy in batch,
// scripted answers in tests).

#include <cstdint>
#include <string>
#include <string_view>

#include "media/answer.h"
#include "media/block_source.h"

namespace tonarc {

class Volume;

// Done, a failure nobody was asked about (a file's I/O error, a request off
// the disk), or what the user answered at a question. The failed sector, the
// BIOS status and the errno say where and why, for the message.
struct SectorOutcome {
  enum Kind : uint8_t {
    Done,
    Failed,                 // the source refused; no question was asked
    BadSectorIgnored,       // bad sector, the user chose Ignore
    BadSectorEscaped,       // bad sector, the user pressed Esc
    NotReadyCancelled,      // no disk, the user cancelled
    WriteProtectCancelled,  // write-protected, the user cancelled
  };

  Kind kind = Done;
  int sector = -1;
  uint8_t status = 0;
  int error = 0;
  WriteAftermath aftermath = WriteAftermath::Unknown;  // of a failed flush of an image file

  constexpr SectorOutcome() = default;
  constexpr SectorOutcome(Kind k) : kind(k) {}  // NOLINT: outcomes read as their kind
  constexpr SectorOutcome(Kind k, int failedSector, uint8_t biosStatus, int errorNumber)
      : kind(k), sector(failedSector), status(biosStatus), error(errorNumber) {}

  constexpr bool done() const { return kind == Done; }
  // The user gave up at a question: the operation stops where it is.
  constexpr bool givenUp() const {
    return kind == NotReadyCancelled || kind == WriteProtectCancelled || kind == BadSectorEscaped;
  }
  friend constexpr bool operator==(const SectorOutcome& a, Kind k) { return a.kind == k; }
  friend constexpr bool operator==(const SectorOutcome& a, const SectorOutcome& b) {
    return a.kind == b.kind;
  }

  // "sector 150: bad sector", "sector 7: read-only file", "no disk in the drive";
  // after a failed flush, what the image holds now ("Input/output error; the
  // image was put back as it was").
  std::string describe() const;
};

enum class DriveStatusText : uint8_t { AllRight = 0, Writing = 1, Reading = 2, Error = 3, Formatting = 4 };
// The 15-character indicator text.
std::string_view driveStatusText(DriveStatusText index);

// What the sector layer asks of the user, and the indicator it keeps.
class SectorPrompts {
 public:
  using Answer = tonarc::Answer;  // Retry is always the left button
  virtual ~SectorPrompts() = default;
  virtual Answer askInsertDisk(const Volume& volume) = 0;                 // "Retry|Cancel", no disk
  virtual Answer askBadSector(const Volume& volume, int sector) = 0;      // "Retry|Ignore"
  virtual Answer askWriteProtected(const Volume& volume) = 0;             // "Retry|Cancel"
  virtual void showDriveStatus(const Volume& volume, DriveStatusText text) = 0;
};

// Gives up at every question, shows nothing: for work no user watches.
class NoPrompts final : public SectorPrompts {
 public:
  Answer askInsertDisk(const Volume&) override { return Answer::Right; }
  Answer askBadSector(const Volume&, int) override { return Answer::Escape; }
  Answer askWriteProtected(const Volume&) override { return Answer::Right; }
  void showDriveStatus(const Volume&, DriveStatusText) override {}
};

}  // namespace tonarc
