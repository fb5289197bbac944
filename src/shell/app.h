#pragma once
// The application object: start-up, the command loop and the panels. It
// owns every piece of state the full-screen program has (the panels with
// their volumes, the main screen that draws them, the sector layer's
// prompts) and hands it to the commands as a CommandContext. A test builds
// a fresh one on a headless console.

#include <cstdint>
#include <filesystem>
#include <string>

#include "terminal/console.h"
#include "media/diskette.h"
#include "media/file_ops.h"
#include "shell/command.h"
#include "shell/main_screen.h"
#include "shell/panels.h"
#include "shell/screen_prompts.h"
#include "ui/ui.h"

namespace tonarc {

class App {
 public:
  App(Console& console, Diskette& diskette, std::filesystem::path home,
      std::string floppyName = "/dev/fd0", FileOps& fileOps = systemFileOps(),
      Audition* audition = nullptr);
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
  // The index (0-19) of the key table entry a key runs, or -1. scanCode
  // counts only when key is 0, the prefix of an extended key.
  static int findKeyCommand(uint8_t key, uint8_t scanCode);

  bool quitRequested() const { return quit_; }
  Ui& ui() { return ui_; }
  Panels& drives() { return drives_; }
  MainScreen& screen() { return screen_; }
  SectorPrompts& prompts() { return prompts_; }

 private:
  // What a command changed, shown in one order: the panels, then its
  // status line.
  void react(const Reactions& reactions);
  // The end of every command: what it wrote is put on both panels' disks.
  void finishWrites();
  // The key hint in place of a message that no longer holds, once a command
  // is over; `before` is the screen as the command found it.
  void settleStatusLine(const CellScreen& before);
  // DRIVE 1 shows this image file, as D and FILE would show it; else why
  // not (UTF-8).
  std::string openInDrive1(const std::filesystem::path& image);

  Console& console_;
  Ui ui_;
  Panels drives_;
  MainScreen screen_;
  ScreenPrompts prompts_;
  // The sound card, unless the caller gives another.
  std::unique_ptr<Audition> soundCard_;
  CommandContext context_;
  bool quit_ = false;
  std::filesystem::path startImage_;
  std::string startNote_;
};

}  // namespace tonarc
