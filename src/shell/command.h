#pragma once
// What a command of the main screen works with, and what it hands back.
//
// A command is a function of a CommandContext: the panels and the main
// screen that draws them, the screen toolkit, the sector layer's prompts
// and the working folders. It returns Reactions: what it changed that the
// panels show, and the status line it leaves. The command loop applies the
// reactions of every command in one order and redraws the panels once, as
// htop's actions return Htop_Reaction flags to its screen manager.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "media/diskette.h"
#include "media/file_ops.h"
#include "shell/audition.h"
#include "shell/main_screen.h"
#include "shell/panels.h"
#include "shell/screen_prompts.h"
#include "tones/answers.h"
#include "ui/ui.h"
#include "volume/volume.h"

namespace tonarc {

// What the panels are to show again. The loop shows them in this order,
// then the command's status line, then ToneLamp.
enum class Reaction : uint16_t {
  None = 0,
  // The active drive's disk read again as a new source: header, panel
  // fields, tone areas and free memory.
  Source = 1 << 0,
  // The same for every panel that shows the floppy, which holds a new disk;
  // when one does, the lists, both numbers and the memos follow.
  Floppy = 1 << 1,
  Memory = 1 << 2,  // the active drive's free memory, counted again
  // The other drive's free memory shown, the active one's counted: a copy's
  // target.
  OtherMemory = 1 << 3,
  ToneLists = 1 << 4,         // both tone lists, read again from their disks
  SelectionNumber = 1 << 5,   // the active drive's selected number
  SelectionNumbers = 1 << 6,  // both drives' selected numbers
  ToneDetails = 1 << 7,       // what is shown below the lists of the selected tone
  // The selection bar and the selected tone's details, before the memos are
  // read (the loop draws them again at the end of every command).
  Bar = 1 << 8,
  Memo = 1 << 9,       // both memo boxes, read again from their disks
  ToneLamp = 1 << 10,  // the Tone lamp lit again, the others out
  Quit = 1 << 11,      // the program ends
};

constexpr Reaction operator|(Reaction a, Reaction b) {
  return static_cast<Reaction>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}
constexpr bool has(Reaction set, Reaction one) {
  return (static_cast<uint16_t>(set) & static_cast<uint16_t>(one)) != 0;
}

// The status line a command leaves, shown once the panels are redrawn.
class StatusLine {
 public:
  StatusLine() = default;
  // A message of the table.
  static StatusLine message(Message message, Colour colour = Colour::Bright) {
    return StatusLine(Said{message, colour});
  }
  // A text of our own (code page 437), cut at the line's end.
  static StatusLine text(std::string cp437, Colour colour = Colour::Bright) {
    return StatusLine(Text{std::move(cp437), colour, false});
  }
  // The same shortened with a mark to the line, for names of any length.
  static StatusLine fitted(std::string cp437, Colour colour = Colour::Bright) {
    return StatusLine(Text{std::move(cp437), colour, true});
  }
  // "Error!" and what went wrong, and the failed drive's Status field.
  static StatusLine writeFailure(const SectorOutcome& outcome) { return StatusLine(outcome); }

  bool empty() const { return std::holds_alternative<std::monostate>(what_); }
  bool is(Message message) const {
    const Said* said = std::get_if<Said>(&what_);
    return said != nullptr && said->message == message;
  }
  void show(Ui& ui, ScreenPrompts& prompts) const;

 private:
  struct Said {
    Message message;
    Colour colour;
  };
  struct Text {
    std::string cp437;
    Colour colour;
    bool fit;
  };
  template <typename T>
  explicit StatusLine(T what) : what_(std::move(what)) {}
  std::variant<std::monostate, Said, Text, SectorOutcome> what_;
};

struct Reactions {
  Reaction redraw = Reaction::None;
  StatusLine status;

  Reactions() = default;
  // Either alone, so that a command returns a flag or a status line as it is.
  Reactions(Reaction r) : redraw(r) {}
  Reactions(StatusLine s) : status(std::move(s)) {}
  Reactions(Reaction r, StatusLine s) : redraw(r), status(std::move(s)) {}
};

struct CommandContext {
  Ui& ui;
  Panels& drives;
  MainScreen& screen;
  ScreenPrompts& prompts;
  Diskette& diskette;
  std::string floppyName;
  FileOps& fileOps;
  std::filesystem::path home;
  // What Space plays through; whoever plays something stops it at the next key.
  Audition& audition;

  // A volume over the floppy drive, not yet identified.
  std::unique_ptr<Volume> openFloppy() const;
  // A file's name as the status line shows it (code page 437): from the
  // start directory when it lies below it, "WAVES/PIANO.wav".
  std::string shownPath(const std::filesystem::path& file) const;
  // "WAVES/A.wav exists: Replace, New name or Cancel?"; New name is lit first.
  OverwriteChoice askOverwrite(const std::filesystem::path& file) const;
};

using Command = Reactions (*)(CommandContext&);

// Plays a sound and says on the status line why it cannot, in one line;
// the screen goes on either way.
void audition(CommandContext& context, std::unique_ptr<SoundStream> stream);

}  // namespace tonarc
