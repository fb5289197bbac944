#pragma once
// The state of one drive panel, and of the transfer pseudo-drive that lets
// the image transfer reach the floppy while both panels keep their sources.

#include <array>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "volume/disk_layout.h"

namespace tonarc {

struct DriveRecord {
  SourceKind sourceKind = SourceKind::NoSource;
  ModelKind model = ModelKind::W30;
  std::array<char, 6> modelName{};  // 5 characters of the header's model name and a NUL
  std::string imageName;            // the chosen image file's name as the chooser shows it
  DiskType diskType = DiskType::SoundAndSong;
  ImageFile image;                  // open while sourceKind is Image
  std::array<uint8_t, kSectorBytes> directoryBuffer{};
  std::array<uint8_t, kToneAreaBytes> toneAreaBuffer{};
  // The patch view's own copy of the PatchArea, so that patch records never
  // stand where the tone commands take tone parameters from.
  std::array<uint8_t, kPatchCount * kPatchBytes> patchBuffer{};
  int selectedTone = 0;   // slot 0-31 in toneAreaBuffer
  int selectedPatch = 0;  // record 0-15 in the patch buffer
  uint16_t statusPosition = 0;
  bool isTransfer = false;

  uint8_t* toneBlock(int slot) { return toneAreaBuffer.data() + slot * kToneBlockBytes; }
  uint8_t* directoryEntry(int slot) { return directoryBuffer.data() + slot * kDirectoryEntryBytes; }
  uint8_t* selectedBlock() { return toneBlock(selectedTone); }

  // A source, a W-30 or S-550 model, and a Sound & Song disk.
  bool holdsSoundDisk() const {
    return sourceKind != SourceKind::NoSource && static_cast<int>(model) < 2 &&
           diskType == DiskType::SoundAndSong;
  }
};

// The two panels, the transfer record and the ActiveDrive reference.
class Drives {
 public:
  Drives();
  DriveRecord& drive1() { return drive1_; }
  DriveRecord& drive2() { return drive2_; }
  DriveRecord& transfer() { return transfer_; }
  DriveRecord& active() { return *active_; }
  void setActive(DriveRecord& drive) { active_ = &drive; }
  DriveRecord& other(DriveRecord& drive) { return &drive == &drive1_ ? drive2_ : drive1_; }
  bool isDrive2(const DriveRecord& drive) const { return &drive == &drive2_; }

 private:
  DriveRecord drive1_;
  DriveRecord drive2_;
  DriveRecord transfer_;
  DriveRecord* active_;
};

// Points the ActiveDrive at a drive for a while and puts it back.
class ActiveDriveScope {
 public:
  ActiveDriveScope(Drives& drives, DriveRecord& drive) : drives_(drives), saved_(drives.active()) {
    drives.setActive(drive);
  }
  ~ActiveDriveScope() { drives_.setActive(saved_); }
  ActiveDriveScope(const ActiveDriveScope&) = delete;
  ActiveDriveScope& operator=(const ActiveDriveScope&) = delete;

 private:
  Drives& drives_;
  DriveRecord& saved_;
};

}  // namespace tonarc
