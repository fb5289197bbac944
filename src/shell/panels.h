#pragma once
// The two drive panels of the main screen: each shows one volume (or none)
// and keeps what the screen needs of it: the name shown, the selection and
// where its status indicator stands.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "volume/volume.h"

namespace tonarc {

struct Panel {
  std::unique_ptr<Volume> volume;  // none: the drive has no source
  std::string imageName;           // the chosen image file's name as the chooser shows it
  int selectedTone = 0;            // slot 0-31
  int selectedPatch = 0;           // record 0-15
  uint16_t statusPosition = 0;
  // What the source is when it holds no disk of the W-30 family, as D found
  // it ("not a disk image: 6 bytes"); empty for a disk of the family.
  std::string foreign;

  SourceKind sourceKind() const {
    if (!volume) return SourceKind::NoSource;
    return volume->isFloppy() ? SourceKind::Floppy : SourceKind::Image;
  }
  // A source, a W-30 or S-550 model, and a Sound & Song disk.
  bool holdsSoundDisk() const { return volume && volume->holdsSoundDisk(); }
  // An identified W-30, S-550 or S-330 Sound & Song disk, whose slot numbers show.
  bool showsSlots() const {
    return volume && volume->identified() && static_cast<int>(volume->model()) <= 2 &&
           volume->diskType() == DiskType::SoundAndSong;
  }
  ToneRecord& selectedRecord() { return volume->tone(selectedTone); }
};

// What a source that holds no disk of the family is ("not a disk image: 6
// bytes"), from its file (none for the floppy); empty for a disk of the family.
std::string foreignSource(const Volume& volume, const std::filesystem::path& file);

// Why a command that works on tones cannot work on the panel's source, in
// words for the status line (code page 437); empty when it holds a sound disk.
std::string whyNoSoundDisk(const Panel& panel);

// DRIVE 1, DRIVE 2 and which of them the keys work on.
class Panels {
 public:
  Panels();
  Panel& drive1() { return drive1_; }
  Panel& drive2() { return drive2_; }
  Panel& active() { return *active_; }
  void setActive(Panel& panel) { active_ = &panel; }
  Panel& other(Panel& panel) { return &panel == &drive1_ ? drive2_ : drive1_; }
  bool isDrive2(const Panel& panel) const { return &panel == &drive2_; }
  // The panel that shows this volume, if any.
  Panel* showing(const Volume& volume);

 private:
  Panel drive1_;
  Panel drive2_;
  Panel* active_;
};

}  // namespace tonarc
