#pragma once
// The main screen: the template and its lamps, the two drive panels with
// their fields, free memory, tone or patch lists and memos, and the
// selection bar. The commands and the command loop draw the panels through
// it; it keeps what the panels show besides the volumes themselves.

#include <cstdint>

#include "shell/panels.h"
#include "ui/ui.h"
#include "volume/catalogue.h"

namespace tonarc {

enum class ViewMode : uint8_t { ToneView = 0, PatchView = 1 };

// The lamps of the left column, by their rows: the one lit names what the
// keys work on. The Tempo lamp below them is always lit.
enum class Lamp : uint8_t { Tone = 2, Sound = 5, Memo = 8, DiskImage = 11 };

class MainScreen {
 public:
  MainScreen(Ui& ui, Panels& drives) : ui_(ui), drives_(drives) {}

  ViewMode viewMode() const { return viewMode_; }

  // The template, the title row, the key hint and the lamps.
  void drawMainScreen();
  void markDrive1Active();
  // This lamp lit, the other three out.
  void lightLamp(Lamp lamp);
  // The bar on the active drive's selected tone or patch, and what is shown
  // of it below the lists.
  void markSelection(Colour colour);
  // The active drive's selected tone or patch number in its list header.
  void drawSelectionNumber();
  // Both drives' numbers.
  void drawSelectionNumbers();
  void drawToneDetails();
  void drawPatchSize();
  // The selected patch's key mode, and which keys of the picture each layer
  // gives which tone: a mark of the tone on each key (layer 1 on the upper
  // row of the keys, layer 2 on the lower), and after T1: and T2: each mark
  // with its tone's number.
  void drawPatchZones();
  // The lamps, the lower template rows and the list headers of a view, with
  // the selection bar taken down.
  void showViewFrame(ViewMode mode);
  // Both drives' patch names, each with its selected patch number.
  void drawPatchLists();
  // Tab: the other drive becomes the active one.
  void switchDrive();

  // kCancelled when the ActiveDrive holds no usable sound disk, else its sourceKind.
  uint16_t requireSoundDisk();

  // Identifies the active panel's new volume and shows its fields; a volume
  // that cannot be identified is dropped.
  bool identifyDisk();
  void showPanelFields();
  // Blanks every field of the ActiveDrive's panel: a drive without a source.
  void clearPanel();
  // The ActiveDrive's disk read again as a new source after a command wrote
  // to it: header, panel fields, tone areas and free memory. The tone lists,
  // tone numbers and memos are the caller's to redraw.
  void readSourceAgain();
  // After an image was written onto the floppy: every panel that shows it
  // reads its disk again, with its selected tone's details. False when none does.
  bool readFloppyPanelsAgain();

  // The ActiveDrive's free units, counted from its directory buffer.
  void countUnits();
  const MemoryCount& memoryCount() const { return memoryCount_; }
  void showFreeMemory();
  // Both lists read from their disks' directories and shown; a directory
  // that cannot be read hides its drive's tones from then on.
  void refreshToneLists();

  // Both memo boxes read from their disks, or only the active drive's while
  // its memo is edited.
  void drawMemoBoxes();
  void setMemoEditing(bool editing) { memoEditing_ = editing; }
  // The memo of the last box drawn, and whether its sector was read whole.
  MemoLines& memoLines() { return memoLines_; }
  bool memoReadOk() const { return memoReadOk_; }

 private:
  Ui& ui_;
  Panels& drives_;
  ViewMode viewMode_ = ViewMode::ToneView;
  MemoryCount memoryCount_;
  MemoLines memoLines_{};
  bool memoEditing_ = false;
  bool memoReadOk_ = false;
};

}  // namespace tonarc
