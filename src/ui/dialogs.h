#pragma once
// Questions with two or three buttons: a small framed window with its
// question on row 23.

#include <cstdint>
#include <string_view>

#include "media/answer.h"
#include "ui/ui.h"

namespace tonarc {

enum class Choice : uint8_t {
  RamAorB,          // "RAM A|RAM B"
  CutOrCancelWave,  // "Cut|Cancel", the WAVE that does not fit
  NextOrCreate,     // "Next|Create!"
  ContinueOrQuit,   // "Continue|Quit!"
  CancelOrDelete,   // "Cancel|Delete!"
  CancelOrFormat,   // "Cancel|Format!"
  RolandOrPc,       // "Roland>>PC|PC>>Roland"
  RetryOrIgnore,    // "Retry|Ignore", bad sector
  DiskOrFile,       // "DISK|FILE"
  AllOrTone,        // "All|Tone"
  RetryOrCancelDisk,     // "Retry|Cancel", no disk in the drive
  RetryOrCancelProtect,  // "Retry|Cancel", write-protected disk
  CutOrCancelMidi,  // "Cut|Cancel", the MIDI file that is too long
  MidOrW30,         // "MID>>W30|W30>>MID"

  // The sound import's own; the caller puts the question on the status line.
  ResampleOrKeep,    // "To 30 kHz|To 15 kHz|Keep samples", a file of a rate no tone has
  FirstOrMix,        // "First channel|Mix all", a file of more than one channel
  GoOnOrStop,        // "Go on|Stop!", a file left out of the import
  CutOrCancelSound,  // "Cut|Cancel", the file that does not fit, and what a Cut keeps
  // "Replace|New name|Cancel", a file of the name exists; New name is lit
  // first, so that Enter never replaces a file.
  ReplaceNewNameOrCancel,
  CancelOrWrite,  // "Cancel|Write!", a file that is not a whole disk goes onto the floppy
};
constexpr int kChoiceCount = 20;

struct ChoiceDefinition {
  uint8_t buttonCount;
  uint8_t messageIndex;  // 0xFF: none
  uint8_t normalAttr;
  uint8_t highlightAttr;
  uint16_t position;     // row high, column low
  std::string_view labels;
  uint8_t firstButton = 1;  // lit when the dialog opens
};

const ChoiceDefinition& choiceDefinition(Choice choice);

// The button chosen, 1 for the leftmost, or kCancelled for Esc: for the
// questions of three buttons. A question of two is put with ask().
uint16_t runChoiceDialog(Ui& ui, Choice choice);
uint16_t runChoiceDialog(Ui& ui, const ChoiceDefinition& definition);
// With a question of our own (code page 437) on row 23 in place of the
// choice's message, which names a file or says why it is asked; the status
// line is given back as it was.
uint16_t runChoiceDialog(Ui& ui, Choice choice, std::string_view question);

// The same question, its answer in the words every question shares.
Answer ask(Ui& ui, Choice choice);
Answer ask(Ui& ui, Choice choice, std::string_view question);

}  // namespace tonarc
