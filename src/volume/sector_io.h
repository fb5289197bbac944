#pragma once
// The only way to a W-30 disk: runs of logical sectors on the drive that the
// ActiveDrive refers to, from the floppy (with retries and the user's say on
// failures) or from the drive's image file.

#include <cstdint>
#include <span>

#include "platform/diskette.h"
#include "volume/drive.h"

namespace tonarc {

enum class SectorOutcome : uint16_t {
  Done = 0,
  NotReadyCancelled = 0xFF00,
  BadSectorIgnored = 0x00FF,
  BadSectorEscaped = 0x0FFF,
  WriteProtectCancelled = 0x0F0F,
};

enum class DriveStatusText : uint8_t { AllRight = 0, Writing = 1, Reading = 2, Error = 3, Formatting = 4 };
// The 15-character indicator text.
std::string_view driveStatusText(DriveStatusText index);

// What the sector layer asks of the user; the screen implements it.
class SectorPrompts {
 public:
  enum class Answer { Left, Right, Escape };  // Retry is always the left button
  virtual ~SectorPrompts() = default;
  virtual Answer askInsertDisk() = 0;     // "Retry|Cancel", no disk
  virtual Answer askBadSector() = 0;      // "Retry|Ignore"
  virtual Answer askWriteProtected() = 0; // "Retry|Cancel", write-protected
  virtual void showDriveStatus(const DriveRecord& drive, DriveStatusText text) = 0;
};

class SectorIO {
 public:
  SectorIO(Drives& drives, Diskette& diskette, SectorPrompts& prompts)
      : drives_(drives), diskette_(diskette), prompts_(prompts) {}

  // buffer holds at least 512 * count bytes.
  SectorOutcome readSectors(int count, int firstSector, std::span<uint8_t> buffer);
  SectorOutcome writeSectors(int count, int firstSector, std::span<const uint8_t> buffer);

 private:
  Drives& drives_;
  Diskette& diskette_;
  SectorPrompts& prompts_;
};

}  // namespace tonarc
