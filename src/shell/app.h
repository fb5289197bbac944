#pragma once
// The application object: it owns every piece of state the full-screen
// program has (the panels with their volumes, the screen state and window
// stack) and wires the subsystems. A test builds a fresh one on a headless console.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "terminal/console.h"
#include "media/diskette.h"
#include "media/file_ops.h"
#include "ui/ui.h"
#include "shell/panels.h"
#include "tones/answers.h"
#include "volume/catalogue.h"
#include "volume/volume.h"

namespace tonarc {

enum class ViewMode : uint8_t { ToneView = 0, PatchView = 1 };

class App {
 public:
  App(Console& console, Diskette& diskette, std::filesystem::path home,
      std::string floppyName = "/dev/fd0", FileOps& fileOps = systemFileOps());
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The image file start-up opens in DRIVE 1 (the command line's argument).
  void openAtStart(std::filesystem::path image) { startImage_ = std::move(image); }
  // A note start-up shows once on the status line (UTF-8), after what it
  // has to say of the working folders.
  void noteAtStart(std::string utf8) { startNote_ = std::move(utf8); }
  // Start-up, then the command loop until the user quits; the exit code.
  int run();
  void startUp();
  void commandLoop();
  // Looks up one key (the byte read, and for an extended key the scan code)
  // and runs its command with the steps around it. False when no entry matches.
  bool dispatch(uint8_t key);
  // The index (0-18) of the key table entry a key runs, or -1. scanCode
  // counts only when key is 0, the prefix of an extended key.
  static int findKeyCommand(uint8_t key, uint8_t scanCode);

  bool quitRequested() const { return quit_; }
  Ui& ui() { return ui_; }
  Panels& drives() { return drives_; }
  SectorPrompts& prompts();
  // The system calls that change image files.
  FileOps& fileOps() { return fileOps_; }
  // A volume over the floppy drive, not yet identified.
  std::unique_ptr<Volume> openFloppy();
  const std::filesystem::path& home() const { return home_; }
  ViewMode viewMode() const { return viewMode_; }
  void setViewMode(ViewMode mode) { viewMode_ = mode; }
  void requestQuit() { quit_ = true; }
  Diskette& diskette() { return diskette_; }

  // Main screen operations other commands call.
  void drawMainScreen();
  void markDrive1Active();
  void markSelection(uint8_t attr);
  void drawSelectionNumber();
  void drawToneDetails();
  void drawPatchSize();
  void switchDrive();
  void showAboutPage();
  // kCancelled when the ActiveDrive holds no usable sound disk, else its sourceKind.
  uint16_t requireSoundDisk();
  void quitDialog();
  // The end of every command: what it wrote is put on both panels' disks.
  void finishWrites();
  // "Error!" and what went wrong on the status line, after a write that did
  // not reach the disk; the Status field of the drive that failed says
  // "Error!!!" too, whatever a read after it showed.
  void showWriteFailure(const SectorOutcome& outcome);
  // A file's name as the status line shows it (code page 437): from the
  // start directory when it lies below it, "WAVES/PIANO.wav".
  std::string shownPath(const std::filesystem::path& file) const;
  // "WAVES/A.wav exists: Replace, New name or Cancel?"; New name is lit first.
  OverwriteChoice askOverwrite(const std::filesystem::path& file);
  // A text of our own on the status line, in the colour of a message or of
  // an error.
  enum class StatusKind : uint8_t { Message, Error };
  void showStatus(std::string_view cp437, StatusKind kind = StatusKind::Message);

  // Drive panels: identification, free memory, tone lists, memo.
  // Identifies the active panel's new volume and shows its fields; a volume
  // that cannot be identified is dropped.
  bool identifyDisk();
  void countUnits();
  const MemoryCount& memoryCount() const { return memoryCount_; }
  void showFreeMemory();
  void refreshToneLists();
  // True when both areas got onto the disk.
  bool writeToneAreas();
  // Both areas of the ActiveDrive read from its disk again: after a write-back
  // that did not get through, the buffers then hold what the disk holds, so
  // the panel tells the truth and no later write-back puts tones on the disk
  // that never reached it.
  void readToneAreas();
  void drawMemoBoxes();
  SectorOutcome writeMemo(const MemoLines& lines);
  const MemoLines& memoLines() const { return memoLines_; }

  // The commands of the key table.
  void editTone();
  void dumpSampleMemory();
  void showPatchView();
  void selectSource();
  void formatBlankDisk();
  void transferImage();
  void editMemo();
  void putToneToPc();
  void copyTone();
  void convertSong();
  void deleteTone();
  void insertWaves();
  void selectionUp();
  void selectionDown();
  void selectionLeft();
  void selectionRight();

  // Commands add what they need of their own below, each in its section.

  // --- tone editing and wave exchange ---


  // --- songs ---


  // --- image transfer, format, patch view ---
  // Both drives' patch names, each with its selected patch number.
  void drawPatchLists();
  // Back from the patch view to the tone lists (T, and A after the about page).
  void leavePatchView();
  // Each drive's selected tone or patch number in its list header.
  void drawSelectionNumbers();


  // --- tone copy and delete ---


 private:
  class Prompts;
  void moveSelection(bool canMove, int delta);
  // F on an image file that is not 737,280 bytes: refused, or made a whole
  // blank image when empty or gone, once asked. True when F is done with it.
  bool refuseImageOfOtherSize(Panel& drive);
  // DRIVE 1 shows this image file, as D and FILE would show it; else why
  // not (UTF-8).
  std::string openInDrive1(const std::filesystem::path& image);
  // Blanks every field of the ActiveDrive's panel: a drive without a source.
  void clearPanel();
  void dropSource(Panel& drive);
  void showPanelFields();
  // The ActiveDrive's disk read again as a new source after a command wrote
  // to it: header, panel fields, tone areas and free memory. The caller
  // redraws the tone lists, tone numbers and memos.
  void readSourceAgain();
  // After an image was written onto the floppy: the panel that shows it.
  void showNewFloppy();
  // The lamps, the lower template rows and the list headers of a view, with
  // the selection bar taken down.
  void showViewFrame(ViewMode mode);

  Console& console_;
  Diskette& diskette_;
  std::filesystem::path home_;
  Ui ui_;
  std::string floppyName_;
  FileOps& fileOps_;
  Panels drives_;
  std::unique_ptr<Prompts> prompts_;
  ViewMode viewMode_ = ViewMode::ToneView;
  MemoryCount memoryCount_;
  MemoLines memoLines_{};
  bool memoEditActive_ = false;
  bool memoReadOk_ = false;  // the active panel's memo sector was last read whole
  bool quit_ = false;
  Panel* writeFailedOn_ = nullptr;  // the drive of this command's failed write
  std::filesystem::path startImage_;
  std::string startNote_;
};

}  // namespace tonarc
